// Replays every seed of the rich-text fuzz corpus through the parser (runs without clang).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

namespace ovra {
namespace {

TEST(RichTextCorpus, EverySeedParses) {
  const std::filesystem::path corpus(OVRA_FUZZ_CORPUS_DIR);
  ASSERT_TRUE(std::filesystem::is_directory(corpus));
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Names the seed file in any failure reported below.
    SCOPED_TRACE(entry.path().filename().string());
    auto message = RichTextMessage::initMessageWithContent(text);
    // A fatal check, because the next lines dereference the message.
    ASSERT_TRUE(message);
    // The message must keep its input byte for byte, whatever elements the parser makes of it.
    EXPECT_EQ(message->content, text);
    for (const auto& element : message->elements) EXPECT_FALSE(element->type.empty());
    ++seeds;
  }
  // An empty folder would otherwise pass without having parsed anything.
  EXPECT_GT(seeds, 0);
}

}  // namespace
}  // namespace ovra
