// The failed-text store in a temp sandbox: texts round-trip through the file in order, one
// per UUID, bounded in count and length, a full store reads back whole; a damaged file reads
// as empty with a log line.
#include "OvraClientKit/Chat/Model/KoxFailedTextStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using Text = KoxFailedTextStore::Text;
// The most characters a kept text may have (the screen gives the input box's longest text).
constexpr std::size_t kChars = 4000;

class KoxFailedTextStoreTest : public ::testing::Test {
 protected:
  std::filesystem::path file() const { return KoxFailedTextStore::fileForSession("a-1", "v-1"); }
  test::ScopedSandbox sandbox;
};

TEST_F(KoxFailedTextStoreTest, TextsRoundTripOnePerUuidAndLeaveWhenRemoved) {
  {
    KoxFailedTextStore store(file(), kChars);
    EXPECT_TRUE(store.texts().empty()) << "no file yet";
    ASSERT_TRUE(store.add({"u-1", "你好", 1000}));
    ASSERT_TRUE(store.add({"u-2", "第二条\n\"引号\"", 2000}));
    ASSERT_TRUE(store.add({"u-1", "你好", 3000})) << "the same UUID again replaces it";
  }
  KoxFailedTextStore again(file(), kChars);
  EXPECT_EQ(again.texts(),
            (std::vector<Text>{{"u-2", "第二条\n\"引号\"", 2000}, {"u-1", "你好", 3000}}));
  EXPECT_TRUE(again.remove("u-2"));
  EXPECT_FALSE(again.remove("u-2"));
  EXPECT_FALSE(again.remove(""));
  EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts(), (std::vector<Text>{{"u-1", "你好", 3000}}));
  EXPECT_TRUE(again.remove("u-1"));
  EXPECT_FALSE(platform::isRegularFile(file())) << "an empty store leaves no file";

  // Sessions keep apart, under Preferences, with no id in the file name.
  const auto other = KoxFailedTextStore::fileForSession("a-1", "v-2");
  EXPECT_NE(other, file());
  EXPECT_EQ(file().parent_path(), platform::Paths::preferences());
  EXPECT_EQ(file().filename().string().find("v-1"), std::string::npos);
}

TEST_F(KoxFailedTextStoreTest, TheOldestGoBeyondTheCountAndOverLongTextsAreRefused) {
  KoxFailedTextStore store(file(), kChars);
  for (std::size_t i = 0; i < KoxFailedTextStore::kMaxTexts + 3; ++i) {
    ASSERT_TRUE(store.add(
        {"u-" + std::to_string(i), "t" + std::to_string(i), static_cast<std::int64_t>(i)}));
  }
  KoxFailedTextStore reread(file(), kChars);
  const auto& kept = reread.texts();
  ASSERT_EQ(kept.size(), KoxFailedTextStore::kMaxTexts);
  EXPECT_EQ(kept.front().messageUUID, "u-3");
  EXPECT_EQ(kept.back().messageUUID, "u-52");

  // Characters, not bytes: kChars Chinese characters fit, one more does not.
  std::string longest;
  for (std::size_t i = 0; i < kChars; ++i) longest += "字";
  EXPECT_TRUE(store.add({"u-long", longest, 1}));
  EXPECT_FALSE(store.add({"u-longer", longest + "字", 1}));
  EXPECT_FALSE(store.add({"", "无编号", 1}));
  EXPECT_EQ(store.texts().back().messageUUID, "u-long");
}

// The file a full store writes is one it reads again, whatever its texts hold: here each
// character is a control character, which JSON writes as six bytes.
TEST_F(KoxFailedTextStoreTest, AFullStoreOfTheLongestTextsReadsBackWhole) {
  KoxFailedTextStore store(file(), kChars);
  const std::string longest(kChars, '\x01');
  for (std::size_t i = 0; i < KoxFailedTextStore::kMaxTexts; ++i) {
    ASSERT_TRUE(store.add({"u-" + std::to_string(i), longest, static_cast<std::int64_t>(i)}));
  }
  EXPECT_LE(std::filesystem::file_size(file()), store.maxFileBytes());
  const KoxFailedTextStore reread(file(), kChars);
  ASSERT_EQ(reread.texts().size(), KoxFailedTextStore::kMaxTexts);
  EXPECT_EQ(reread.texts().back().text, longest);
}

// A closed screen whose send is still out keeps its store while the reopened screen has one of
// the same session: neither change loses what the other kept.
TEST_F(KoxFailedTextStoreTest, TwoStoresOfOneSessionKeepEachOthersTexts) {
  KoxFailedTextStore closed(file(), kChars);
  ASSERT_TRUE(closed.add({"u-1", "关掉以前的", 1000}));
  KoxFailedTextStore reopened(file(), kChars);
  ASSERT_TRUE(reopened.add({"u-2", "重开以后的", 2000}));
  // The closed screen's late outcomes: another failure, then an acknowledgement.
  ASSERT_TRUE(closed.add({"u-3", "晚到的失败", 3000}));
  EXPECT_EQ(
      KoxFailedTextStore(file(), kChars).texts(),
      (std::vector<Text>{
          {"u-1", "关掉以前的", 1000}, {"u-2", "重开以后的", 2000}, {"u-3", "晚到的失败", 3000}}));
  EXPECT_TRUE(closed.remove("u-2")) << "the text the other store kept is known to this one";
  EXPECT_TRUE(reopened.remove("u-1"));
  EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts(),
            (std::vector<Text>{{"u-3", "晚到的失败", 3000}}));
  EXPECT_EQ(reopened.texts(), KoxFailedTextStore(file(), kChars).texts());
}

TEST_F(KoxFailedTextStoreTest, ADamagedFileReadsAsEmptyWithALogLine) {
  for (const char* text : {"", "not json", R"({"uuid":"u"})", R"([{"uuid":"u","text":"t"}])",
                           R"([{"uuid":"u","text":7,"at":1}])", R"([1,2])"}) {
    SCOPED_TRACE(text);
    std::filesystem::create_directories(file().parent_path());
    ASSERT_TRUE(platform::writeFileAtomically(file(), text));
    platform::LogCapture capture;
    KoxFailedTextStore store(file(), kChars);
    EXPECT_TRUE(store.texts().empty());
    EXPECT_TRUE(capture.contains("failed-text store"));
    // The next write replaces the damaged file.
    ASSERT_TRUE(store.add({"u-1", "新的", 1}));
    EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts().size(), 1u);
  }
}

}  // namespace
}  // namespace ovra
