// The album saver on the sandbox's album: saves file into one album of the given (or default)
// name that a second save finds again, a refused save creates no album, and the album
// authorisation callback comes only when the user had to be asked.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "OvraClientKit/Chat/Tool/FekPhotoLibraryManager/KoxFekPhotoLibraryManager.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/Image.h"
#include "tests/ui/kit-camera/CameraTestFixture.h"

namespace ovra {
namespace {

namespace media = platform::media;
using Status = media::AuthorizationStatus;

// The saver answers through callbacks, so the helpers and tests run the fixture until an answer
// arrives and then check the album library itself.
class KoxFekPhotoLibraryManagerTest : public test::CameraFixture {
 protected:
  // Counts every album with the title, because a lookup by title hands back a single album and
  // would not show a duplicate.
  int albumsNamed(const std::string& title) {
    int n = 0;
    for (const auto& a : media::PhotoLibrary::shared().albums()) n += a.localizedTitle == title;
    return n;
  }
  // Saves a small photo; true when it came back saved.
  bool save(const std::optional<std::string>& name) {
    // Empty means the callback has not come yet, while false means it came and reported a failure.
    std::optional<bool> saved;
    KoxFekPhotoLibraryManager::savePhotoWithImage(
        platform::Image::filled(Qt::red, QSizeF(20, 20), 2), name,
        [&](const platform::Image* image, const KoxFekPhotoLibraryManager::Error& error) {
          // A save counts only when an image comes back and no error is set.
          saved = image != nullptr && !error;
        });
    // If the callback never comes, this fails the test even where the caller expects false from
    // the return below.
    EXPECT_TRUE(runUntil([&] { return saved.has_value(); }));
    return saved.value_or(false);
  }
};

TEST_F(KoxFekPhotoLibraryManagerTest, SavesGoIntoOneAlbumOfTheNameFoundAgain) {
  const std::string display = platform::ResourceBundle::main().infoString("CFBundleDisplayName");
  EXPECT_EQ(KoxFekPhotoLibraryManager::albumName(std::nullopt),
            display.empty() ? std::string("视频相册") : display);
  EXPECT_EQ(KoxFekPhotoLibraryManager::albumName(std::string("客服")), "客服");

  // The album outlives a test (one sandbox per run): count from what is there.
  auto existing = media::PhotoLibrary::shared().albumWithTitle("客服相册");
  // With 3 photos left from an earlier test, the two saves below must give 5; with no album yet,
  // they must give 2.
  const std::size_t before = existing ? existing->assetIdentifiers.size() : 0;
  ASSERT_TRUE(save(std::string("客服相册")));
  ASSERT_TRUE(save(std::string("客服相册")));
  EXPECT_EQ(albumsNamed("客服相册"), 1);
  auto album = media::PhotoLibrary::shared().albumWithTitle("客服相册");
  ASSERT_TRUE(album.has_value());
  EXPECT_EQ(album->assetIdentifiers.size(), before + 2);
}

TEST_F(KoxFekPhotoLibraryManagerTest, ARefusedSaveReportsTheErrorAndMakesNoAlbum) {
  media::MediaAuthorization::shared().setStatus(media::MediaType::PhotoLibrary, Status::Denied);
  EXPECT_FALSE(save(std::string("没有权限")));
  // Compared with zero outright, so no other test sharing the sandbox may save into an album of
  // this title.
  EXPECT_EQ(albumsNamed("没有权限"), 0);

  std::optional<std::string> url;
  std::optional<bool> failed;
  // Photo access is still Denied from the top of the test when this video save starts.
  KoxFekPhotoLibraryManager::saveVideoWithVideoUrl(
      "file:///nowhere/clip.mp4", std::nullopt,
      [&](const std::string& saved, const KoxFekPhotoLibraryManager::Error& error,
          const std::string&) {
        url = saved;
        failed = error.has_value();
      });
  ASSERT_TRUE(runUntil([&] { return failed.has_value(); }));
  EXPECT_TRUE(*failed);
  EXPECT_TRUE(url->empty());
}

TEST_F(KoxFekPhotoLibraryManagerTest, TheAuthorisationCallbackComesOnlyWhenAsked) {
  struct Case {
    Status status;
    Status answer;
    // Empty means that no callback is expected, which differs from a callback reporting false.
    std::optional<bool> reported;
  };
  // In the last row the scripted answer is Authorized but false is expected: a status already
  // Denied is reported without that answer being used.
  const Case cases[] = {{Status::Authorized, Status::Authorized, std::nullopt},
                        {Status::NotDetermined, Status::Authorized, true},
                        {Status::NotDetermined, Status::Denied, false},
                        {Status::Denied, Status::Authorized, false}};
  for (const Case& c : cases) {
    auto& auth = media::MediaAuthorization::shared();
    auth.resetForTesting();
    auth.setStatus(media::MediaType::PhotoLibrary, c.status);
    auth.setRequestAnswer(media::MediaType::PhotoLibrary, c.answer);
    std::optional<bool> reported;
    KoxFekPhotoLibraryManager::requestALAssetsLibraryAuthorizationWithCompletion(
        [&](bool granted) { reported = granted; });
    // A fixed wait, since the Authorized row expects no callback and so has no event to wait for.
    run(std::chrono::milliseconds(100));
    EXPECT_EQ(reported, c.reported) << static_cast<int>(c.status);
  }
}

}  // namespace
}  // namespace ovra
