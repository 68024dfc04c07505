// The failed-text store in a temp sandbox: texts round-trip through the file in order, one
// per UUID, bounded in count and length, a full store reads back whole; a damaged file reads
// as empty with a log line; a text that is not UTF-8 is kept as the send carries it, and a
// store whose file cannot be written says so.
#include "OvraClientKit/Chat/Model/KoxFailedTextStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"
#include "tests/support/foundation/FileSizeLimit.h"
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

// A text from a host's call need not be UTF-8 (a GBK string, a cut sequence): it is kept as the
// send's JSON carries it, each bad sequence one U+FFFD, and UTF-8 stays as it is.
TEST_F(KoxFailedTextStoreTest, ATextThatIsNotUtf8IsKeptAsTheSendCarriesIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"GBK 你好", "\xC4\xE3\xBA\xC3"},
      {"a cut sequence at the end", "好\xE5\xA5"},
      {"a lone continuation byte",
       "a\x80"
       "b"},
      {"an overlong slash", "\xC0\xAF"},
      {"an encoded surrogate", "\xED\xA0\x80"},
      {"UTF-8 of one to four bytes", "a é 好 😀"},
  };
  std::size_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string uuid = "u-" + std::to_string(i);
    const auto at = static_cast<std::int64_t>(i++);
    // What the sender puts on the wire for this text.
    const auto wire = platform::parseJson(platform::dumpJson(platform::Json{{"content", c.text}}));
    ASSERT_TRUE(wire);
    const std::string carried = (*wire)["content"].get<std::string>();
    ASSERT_TRUE(platform::isValidUtf8(carried));

    KoxFailedTextStore store(file(), kChars);
    const auto kept = store.add({uuid, c.text, at});
    ASSERT_TRUE(kept) << kept.error().message;
    EXPECT_EQ(store.texts().back().text, carried);
    EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts().back(), (Text{uuid, carried, at}));
    EXPECT_TRUE(store.remove(uuid));
  }
}

// A disk that is full (files may not grow): the text that could not be written is reported, not
// kept, and the store goes on holding what its file holds; a removal that cannot rewrite the
// file keeps the text too.
TEST_F(KoxFailedTextStoreTest, AStoreThatCannotWriteSaysSoAndKeepsWhatItsFileHolds) {
  KoxFailedTextStore store(file(), kChars);
  ASSERT_TRUE(store.add({"u-1", "写满以前的第一条", 1}));
  ASSERT_TRUE(store.add({"u-2", "写满以前的第二条", 2}));
  const std::vector<Text> before = store.texts();
  // Only the calls run while the disk is full: a test's own output may go to a file too.
  platform::Status kept;
  bool removed = true;
  std::vector<Text> afterAdd, afterRemove;
  platform::LogCapture capture;
  {
    test::ScopedFileSizeLimit full(16);
    ASSERT_TRUE(full.ok());
    kept = store.add({"u-3", "磁盘满时失败的", 3});
    afterAdd = store.texts();
    removed = store.remove("u-1");
    afterRemove = store.texts();
  }
  EXPECT_FALSE(kept) << "a text that is not on disk is not reported kept";
  EXPECT_FALSE(kept.error().message.empty());
  EXPECT_TRUE(capture.contains("failed-text store not written"));
  EXPECT_EQ(afterAdd, before);
  EXPECT_FALSE(removed) << "the file still holds it";
  EXPECT_EQ(afterRemove, before);
  EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts(), before);
  // With room again the same texts are kept and dropped as ever.
  EXPECT_TRUE(store.add({"u-3", "磁盘满时失败的", 3}));
  EXPECT_TRUE(store.remove("u-1"));
  EXPECT_EQ(KoxFailedTextStore(file(), kChars).texts(),
            (std::vector<Text>{{"u-2", "写满以前的第二条", 2}, {"u-3", "磁盘满时失败的", 3}}));
}

}  // namespace
}  // namespace ovra
