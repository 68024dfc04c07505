// The emoji catalogues as read from the bundle (pictures and text are the ui tests').
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

TEST(NoxFaceManager, CataloguesAreReadOnceAndSharedInFileOrder) {
  // Catalogues loaded by an earlier test would otherwise still be cached.
  NoxFaceManager::resetForTesting();
  const auto live = NoxFaceManager::customEmotion();
  ASSERT_TRUE(live);
  EXPECT_GE(live->size(), 40u);
  // Pointer equality: the second call returns the cached array and does not build another.
  EXPECT_EQ(NoxFaceManager::customEmotion(), live);  // the same array
  EXPECT_EQ(live->front()->face_name, "[微笑]");
  EXPECT_EQ(live->front()->code, "1F642");
  bool gif = false;
  for (const auto& e : *live) gif = gif || e->type == "gif";
  EXPECT_TRUE(gif);
  ASSERT_TRUE(NoxFaceManager::emojiEmotion());
  ASSERT_TRUE(NoxFaceManager::gifEmotion());
  for (const auto& e : *NoxFaceManager::gifEmotion()) EXPECT_EQ(e->type, "gif") << e->face_name;
  EXPECT_EQ(NoxFaceManager::customEmotionNamed("[OK]")->code, "1F44C");
  // Names are matched case-sensitively, brackets included.
  EXPECT_FALSE(NoxFaceManager::customEmotionNamed("[ok]"));
  EXPECT_FALSE(NoxFaceManager::customEmotionNamed(""));
}

// A failed load is not cached. The same call fails with no bundle, fails again on a cut-off file,
// and succeeds once the file is whole, with no reset in between.
TEST(NoxFaceManager, AnUnreadableCatalogueGivesNothingAndIsTriedAgain) {
  platform::testing::TempDir dir;
  test::ScopedEnv resources("OVRA_RESOURCE_DIR", dir.path().string());
  NoxFaceManager::resetForTesting();
  EXPECT_FALSE(NoxFaceManager::customEmotion());
  const fs::path bundle = dir.path() / "OvraClient.bundle";
  fs::create_directories(bundle);
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // next read.
  std::ofstream(bundle / "osNormal_face.plist") << "<plist><array><dict>";
  EXPECT_FALSE(NoxFaceManager::customEmotion());
  // Opening the stream again truncates the file, which removes the broken text.
  std::ofstream(bundle / "osNormal_face.plist")
      << "<plist><array><dict><key>face_name</key><string>[a]</string>"
         "<key>extra</key><string>x</string></dict><string>not a record</string>"
         "<dict><key>face_name</key><string>[a]</string><key>code</key><string>2</string></dict>"
         "</array></plist>";
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue);
  ASSERT_EQ(catalogue->size(), 2u);  // the text entry is no record
  // The first record has no code, which reads as empty, and its unknown key is ignored.
  EXPECT_EQ(catalogue->at(0)->code, "");
  // Of two records with one name, the first answers.
  EXPECT_EQ(NoxFaceManager::customEmotionNamed("[a]"), catalogue->at(0));
  // Drops the catalogue read from the temp folder so that later tests load the real one.
  NoxFaceManager::resetForTesting();
}

}  // namespace
}  // namespace ovra
