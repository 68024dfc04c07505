// Welcome marks and the rich-text id list in a temp sandbox: the marks stay out of the app's
// shared settings, the list round-trips, and a missing or damaged list removes nothing.
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

// Both stores are dropped before and after each test, so none starts with marks read by another.
// The sandbox is a member and outlives TearDown, so the resets happen while it is still in place.
class NoxWelcomeMarkStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NoxWelcomeMarkStore::resetForTesting();
    platform::UserDefaults::resetForTesting();
  }
  void TearDown() override {
    NoxWelcomeMarkStore::resetForTesting();
    platform::UserDefaults::resetForTesting();
  }
  test::ScopedSandbox sandbox;
};

TEST_F(NoxWelcomeMarkStoreTest, MarksPersistInTheirOwnStoreAndNeverInTheSharedSettings) {
  auto& marks = NoxWelcomeMarkStore::shared();
  EXPECT_FALSE(marks.hasMark("m-1"));
  ASSERT_TRUE(marks.writeMark("m-1"));
  // An empty id is turned down with false, not stored as a mark.
  EXPECT_FALSE(marks.writeMark(""));
  EXPECT_TRUE(marks.hasMark("m-1"));
  EXPECT_FALSE(platform::UserDefaults::standard().contains("m-1"));

  NoxWelcomeMarkStore::resetForTesting();  // a new process reads the file again
  // Fetched anew after the reset; the reference taken at the top is not used again.
  EXPECT_TRUE(NoxWelcomeMarkStore::shared().hasMark("m-1"));
  // An id that was never marked does not keep the others in the list from being removed.
  NoxWelcomeMarkStore::shared().removeMarks({"m-1", "never-written"});
  EXPECT_FALSE(NoxWelcomeMarkStore::shared().hasMark("m-1"));
}

TEST_F(NoxWelcomeMarkStoreTest, TheIdListRoundTripsAsJsonUnderTmp) {
  EXPECT_TRUE(NoxWelcomeMarkStore::readRichTextIds().empty()) << "no file yet";
  // "../x" must come back unchanged: ids are entries in one JSON list and are never used as file
  // names here.
  const std::vector<std::string> ids{"r-1", "r-2", "../x"};
  ASSERT_TRUE(NoxWelcomeMarkStore::writeRichTextIds(ids));
  EXPECT_EQ(NoxWelcomeMarkStore::richTextIdListFile(),
            platform::Paths::tmp() / "RichTextMessageIds");
  EXPECT_EQ(NoxWelcomeMarkStore::readRichTextIds(), ids);
  ASSERT_TRUE(NoxWelcomeMarkStore::writeRichTextIds({"r-3"}));
  EXPECT_EQ(NoxWelcomeMarkStore::readRichTextIds(), std::vector<std::string>{"r-3"})
      << "a write replaces the list";
}

TEST_F(NoxWelcomeMarkStoreTest, ADamagedListReadsAsEmpty) {
  // An empty file, text that is not JSON, an object and a list with a number in it. In the last,
  // "ok" is lost too: one wrong entry empties the whole list.
  for (const char* text : {"", "not json", "{\"a\":1}", "[\"ok\", 7]"}) {
    ASSERT_TRUE(platform::writeFileAtomically(NoxWelcomeMarkStore::richTextIdListFile(), text));
    EXPECT_TRUE(NoxWelcomeMarkStore::readRichTextIds().empty()) << text;
  }
}

}  // namespace
}  // namespace ovra
