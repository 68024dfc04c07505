// Runs every seed of the online corpus through the decoders (what the fuzzer starts from),
// so a crash on a known input shows up in every build, not only fuzzing builds.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "OnlineFuzzTarget.h"

namespace {

TEST(OnlineCorpusReplay, EverySeedDecodesWithoutCrashing) {
  const std::filesystem::path dir = OVRA_ONLINE_CORPUS_DIR;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ovra::fuzz::runOnlineDecoders(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
                                  /*everyModel=*/true);
    ++seeds;
  }
  EXPECT_GT(seeds, 0);
}

}  // namespace
