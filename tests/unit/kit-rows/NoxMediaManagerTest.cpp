// The media store on real files in a temp sandbox: where pictures are found again, the
// placeholder, the caches and the memory warning, member settings, and refused names.
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/net/Http.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;
using platform::Image;

constexpr const char* kId = "0A1B2C3D-0000-4000-8000-00000000ABCD";

// QImage leaves new pixels uninitialised, so the fill is what makes every picture solid. ARGB32
// takes four bytes a pixel, which the budget test counts on: 300 by 300 gives 360,000 bytes.
Image picture(int w, int h, QColor colour = Qt::blue) {
  QImage pixels(w, h, QImage::Format_ARGB32);
  pixels.fill(colour);
  return Image(pixels);
}

// Writes PNG bytes whatever extension the path has, so a file called .jpg here still holds a PNG.
// A failed ASSERT leaves only this helper, not the test that called it.
void writePng(const fs::path& path, const Image& image) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(platform::writeFileAtomically(path, *platform::media::ImageEncoder::png(image)));
}

// The store is one shared object that outlives each test, so it is reset both before and after;
// otherwise pictures cached by one test could answer the lookups of the next. The sandbox member
// is declared first, so it is already in place when SetUp asks for the caches folder, and it goes
// away only after TearDown.
class NoxMediaManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UiTestDriver::ensureApplication();
    store.resetForTesting();
    myPic = platform::Paths::caches() / "Chat" / "MyPic";
  }
  void TearDown() override { store.resetForTesting(); }
  test::ScopedSandbox sandbox;
  NoxMediaManager& store = NoxMediaManager::sharedManager();
  fs::path myPic;
};

TEST_F(NoxMediaManagerTest, AMessageIdPictureIsShownFromItsSmallSiblingWhenOneExists) {
  writePng(myPic / (std::string(kId) + ".jpg"), picture(20, 20));
  auto whole = store.imageWithLocalPath((myPic / (std::string(kId) + ".jpg")).string(), kId);
  EXPECT_EQ(whole.size(), QSizeF(20, 20)) << "no sibling: the path itself";
  // Empties what the first lookup kept, so the second one has to look at the disk again, where the
  // sibling now exists.
  store.clearCaches();
  writePng(myPic / (std::string(kId) + "_small.jpeg"), picture(10, 10));
  auto small = store.imageWithLocalPath((myPic / (std::string(kId) + ".jpg")).string(), kId);
  EXPECT_EQ(small.size(), QSizeF(10, 10));
}

// None of the requested paths is ever written; the only file is MyPic/msg-7, with no extension. A
// result of 30 by 12 can therefore only come from the message id.
TEST_F(NoxMediaManagerTest, AMissingPathFallsBackToTheFileNamedByTheMessageId) {
  writePng(myPic / "msg-7", picture(30, 12));
  auto found = store.imageWithLocalPath((myPic / "gone.png").string(), "msg-7");
  EXPECT_EQ(found.size(), QSizeF(30, 12));
  auto gif = store.imageWithLocalPath((myPic / "gone.gif").string(), "msg-7");
  EXPECT_EQ(gif.size(), QSizeF(30, 12)) << "the GIF decoder takes stills too";
  auto refused = store.imageWithLocalPath((myPic / "other.png").string(), "../msg-7");
  EXPECT_TRUE(store.isEqualFailImage(refused.firstFrame())) << "an unsafe id is never a path";
}

TEST_F(NoxMediaManagerTest, ExtensionsPlaceholderAndCacheByFileName) {
  // Two kinds of miss stay apart: an extension the store does not take gives a null image, while a
  // missing file with an accepted extension gives the placeholder.
  EXPECT_TRUE(store.imageWithLocalPath((myPic / "a.bmp").string(), "x").isNull());
  auto missing = store.imageWithLocalPath((myPic / "nothing.png").string(), "x");
  ASSERT_FALSE(missing.isNull());
  EXPECT_TRUE(store.isEqualFailImage(missing.firstFrame()));
  EXPECT_EQ(store.photoCache().count(), 0u) << "the placeholder is never cached";

  // A stored copy of the placeholder counts as missing: compared by decoded pixels.
  writePng(myPic / "copy.png", store.placeholderImage());
  auto copy = store.imageWithLocalPath((myPic / "copy.png").string(), "x");
  EXPECT_TRUE(store.isEqualFailImage(copy.firstFrame()));

  writePng(myPic / "shared.png", picture(8, 8));
  EXPECT_EQ(store.imageWithLocalPath((myPic / "shared.png").string(), "x").size(), QSizeF(8, 8));
  // Nothing is ever written to this path. The 8 by 8 result can only come from the lookup just
  // above, which cached the picture under its file name without the folder.
  const fs::path elsewhere = platform::Paths::caches() / "elsewhere" / "shared.png";
  EXPECT_EQ(store.imageWithLocalPath(elsewhere.string(), "x").size(), QSizeF(8, 8))
      << "same file name, another folder: the cached picture";
}

TEST_F(NoxMediaManagerTest, AMemoryWarningEmptiesEveryCache) {
  writePng(myPic / "p.png", picture(8, 8));
  (void)store.imageWithLocalPath((myPic / "p.png").string(), "x");
  (void)store.arrowMeImage(picture(40, 40), QSizeF(40, 40), "/x/p.png", true);
  store.videoImageCache().setObject("v.jpg", picture(2, 2));
  store.imageChacheYou().setObject("y", picture(2, 2));
  // Checked before the warning, since the zeros below would prove nothing about caches that were
  // empty all along.
  ASSERT_EQ(store.photoCache().count(), 1u);
  ASSERT_EQ(store.imageChacheMe().count(), 1u);
  platform::AppLifecycle::shared().didReceiveMemoryWarning();
  EXPECT_EQ(store.photoCache().count(), 0u);
  EXPECT_EQ(store.imageChacheMe().count(), 0u);
  EXPECT_EQ(store.imageChacheYou().count(), 0u);
  EXPECT_EQ(store.videoImageCache().count(), 0u);
}

// The store's caches and the picture rows share one budget of decoded bytes: the least
// recently used picture goes first, whichever of them kept it, and the total never passes it.
TEST_F(NoxMediaManagerTest, TheCachesDrawFromTheOneBudgetOfThePictureRows) {
  // The service needs a client to be built. This one never runs a completion, which is enough here
  // because the pictures come from memory or from disk.
  class NoHttp : public platform::HttpClient {
   public:
    platform::HttpRequestId send(platform::HttpRequest, platform::HttpCompletion) override {
      return 1;
    }
    void cancel(platform::HttpRequestId) override {}
  } http;
  platform::media::ImageLoadingService::Options options;
  // 1,048,576 bytes: two pictures of 360,000 fit at 720,000, while a third would bring the total
  // to 1,080,000 and so forces one out.
  options.memoryBudgetBytes = 1u << 20;
  platform::media::ImageLoadingService budget(http, options);
  platform::media::ImageLoadingService::setShared(&budget);
  const Image still = picture(300, 300);  // 360,000 bytes decoded
  // The cost of 1 given here does not count; the sum checked below charges this picture its full
  // 360,000 bytes.
  store.videoImageCache().setObject("a.jpg", still, /*cost=*/1);
  store.imageChacheMe().setObject("b.png", still);
  EXPECT_EQ(budget.memoryBytes(), 2u * 360'000u) << "the cost is the decoded bytes";
  writePng(myPic / "c.png", picture(300, 300));
  (void)store.imageWithLocalPath((myPic / "c.png").string(), "x");
  // Loading the third picture drops a.jpg and leaves b.png and c.png, back at 720,000 bytes. The
  // three sit in three different caches, so the order of use is kept across them.
  ASSERT_EQ(store.photoCache().count(), 1u);
  EXPECT_LE(budget.memoryBytes(), options.memoryBudgetBytes);
  EXPECT_EQ(store.videoImageCache().count(), 0u) << "the least recently used went first";
  EXPECT_EQ(store.imageChacheMe().count(), 1u);
  // A picture past the whole budget is not kept, and pushes nothing out.
  store.imageChacheYou().setObject("huge", picture(1000, 1000));
  // 1000 by 1000 pixels decode to 4,000,000 bytes, almost four times the budget, so evicting
  // everything else could not make room.
  EXPECT_EQ(store.imageChacheYou().count(), 0u);
  EXPECT_EQ(store.photoCache().count(), 1u);
  store.clearCaches();
  EXPECT_EQ(budget.memoryBytes(), 0u);
  // The service is a local object, so the shared pointer is cleared before it goes out of scope
  // and later tests do not reach a dead one.
  platform::media::ImageLoadingService::setShared(nullptr);
}

TEST_F(NoxMediaManagerTest, WritersNameFilesAndKeepTheirFormats) {
  // The type argument only ends up in the file name; the picture itself is encoded as JPEG, whose
  // files start with the bytes FF D8.
  const std::string gif = store.saveImage(picture(10, 10), "m1", "gif");
  EXPECT_EQ(fs::path(gif), myPic / "m1.gif");
  auto bytes = platform::readFile(gif);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->substr(0, 2), "\xFF\xD8") << "JPEG bytes whatever the type says";
  EXPECT_EQ(fs::path(store.saveOriginImage(picture(4, 4), "m1", "jpg")), myPic / "m1origin.jpg");
  EXPECT_EQ(store.saveImageData("raw", "m2", "jpg"), (myPic / "m2.jpg").string());
  EXPECT_EQ(*platform::readFile(myPic / "m2.jpg"), "raw");
  EXPECT_EQ(fs::path(store.smallImgPath("k")), myPic / "k.jpg");
  EXPECT_EQ(fs::path(store.receiveImagePathWithFileKey("k", "origin", "gif")),
            myPic / "korigin.gif");

  // Bubble-shaped copies keep their transparent corners: PNG under the source's name.
  (void)store.arrowMeImage(picture(60, 40), QSizeF(60, 40), "/any/dir/photo.jpg", false);
  auto arrow = platform::readFile(platform::Paths::caches() / "Chat" / "ArrowMe" / "photo.jpg");
  ASSERT_TRUE(arrow);
  EXPECT_EQ(arrow->substr(1, 3), "PNG");
  EXPECT_TRUE(store.isEqualFailImage(store.arrowMeImage(picture(2, 2), {2, 2}, "", true)));
}

// saveVideoImage stores the still as clip.jpg, and the lookup finds it from clip.mp4 by the shared
// stem; the /remote folder plays no part.
TEST_F(NoxMediaManagerTest, VideoStillsGetThePlayBadgeAndAreRecomposedAfterAWarning) {
  const std::string thumb = store.saveVideoImage(picture(90, 160, Qt::green), "clip.jpg");
  ASSERT_FALSE(thumb.empty());
  Image first = store.videoConverPhotoWithVideoPath("/remote/clip.mp4", {90, 160}, true);
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(first.size(), QSizeF(90, 160));
  const QImage pixels = first.uprightPixels();
  EXPECT_NE(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2), QColor(Qt::green))
      << "badge drawn over the centre";
  EXPECT_EQ(store.videoImageCache().count(), 1u);
  platform::AppLifecycle::shared().didReceiveMemoryWarning();
  // The warning dropped the composed picture, so this call has to build it again from the stored
  // still.
  EXPECT_FALSE(store.videoConverPhotoWithVideoPath("/remote/clip.mp4", {90, 160}, true).isNull());
  EXPECT_TRUE(store.videoConverPhotoWithVideoPath("", {90, 160}, true).isNull());
  EXPECT_TRUE(store.videoConverPhotoWithVideoPath("/x/none.mp4", {90, 160}, true).isNull());
}

TEST_F(NoxMediaManagerTest, MemberSettingsLiveUnderTheKitPrefix) {
  auto& defaults = platform::UserDefaults::standard();
  // The member below is given this very key as its user id. Without the kit's prefix, saving the
  // member's name could overwrite this setting.
  ASSERT_TRUE(defaults.setString("Last_OnlineUrl_Save", "https://service"));
  store.savaHeadName("Mallory", "Last_OnlineUrl_Save");
  store.savaHeadImgUrl("https://a/b.png", "u1");
  EXPECT_EQ(defaults.string("Last_OnlineUrl_Save"), "https://service");
  EXPECT_EQ(store.getHeadNameWithUserId("Last_OnlineUrl_Save"), "Mallory");
  EXPECT_EQ(store.getHeadImgUrlWithUserId("u1"), "https://a/b.png");
  EXPECT_EQ(store.getHeadNameWithUserId("u1"), "") << "name and URL keys differ";
  store.savaHeadImgUrl(std::nullopt, "u2");
  // A URL key is the prefix, the user id and then 999999, here for u2. A missing URL reads back as
  // empty text.
  EXPECT_EQ(defaults.string(std::string(NoxMediaManager::kMemberKeyPrefix) + "u2999999"), "");
  EXPECT_EQ(store.getHeadNameWithUserId(std::nullopt), "");
  store.savaHeadName("x", std::nullopt);
  EXPECT_EQ(store.getHeadImgUrlWithUserId(std::nullopt), "");
}

TEST_F(NoxMediaManagerTest, NamesThatLeaveTheirFolderAreRefusedAndWriteNothing) {
  const fs::path root = sandbox.path();
  for (const char* bad : {"../evil", "a/b", "..", ""}) {
    EXPECT_EQ(store.saveImage(picture(2, 2), bad, "jpg"), "") << bad;
    EXPECT_EQ(store.saveAvatarImage("bytes", bad), "") << bad;
    EXPECT_EQ(store.avatarImagePath(bad), "") << bad;
    EXPECT_EQ(store.saveVideoImage(picture(2, 2), bad), "") << bad;
    EXPECT_EQ(NoxMediaPaths::recorderPathWithFileName(bad), "") << bad;
    EXPECT_EQ(NoxMediaPaths::WriteDataToFile(bad, "x"), "") << bad;
  }
  EXPECT_FALSE(fs::exists(platform::Paths::caches() / "Chat" / "evil.jpg"));
  EXPECT_FALSE(fs::exists(platform::Paths::caches() / "Chat" / "evil"));
  // Refused although it would resolve to a folder inside the root: the ".." is enough. By contrast
  // ok/sub is plain nesting, and its folders are created.
  EXPECT_EQ(store.createFolderPahtWithMainFolder(root.string(), "ok/../x"), "");
  EXPECT_EQ(fs::path(store.createFolderPahtWithMainFolder(root.string(), "ok/sub")),
            root / "ok" / "sub");
  EXPECT_TRUE(fs::is_directory(root / "ok" / "sub"));
}

TEST_F(NoxMediaManagerTest, AvatarsAndDeliverPaths) {
  EXPECT_EQ(store.avatarImagePath("u1"), "") << "nothing stored yet";
  const std::string saved = store.saveAvatarImage("avatar-bytes", "u1");
  EXPECT_EQ(store.avatarImagePath("u1"), saved);
  EXPECT_EQ(fs::path(store.delieveImagePath("n")), platform::Paths::caches() / "Deliver" / "n.png");
  EXPECT_EQ(fs::path(store.deliverFilePath("n", "pdf")),
            platform::Paths::caches() / "Deliver" / "n.pdf");
}

TEST(NoxMediaPaths, VoiceAndVideoPlacesUnderCaches) {
  test::ScopedSandbox sandbox;
  const fs::path caches = platform::Paths::caches();
  EXPECT_EQ(fs::path(NoxMediaPaths::recorderMainPath()), caches / "Chat" / "File");
  EXPECT_EQ(fs::path(NoxMediaPaths::recorderPathWithFileName("1700000000")),
            caches / "Chat" / "File" / "1700000000.wav");
  EXPECT_EQ(fs::path(NoxMediaPaths::receiveVoicePathWithFileKey("k")),
            caches / "Chat" / "File" / "k.wav");
  // The query and fragment are dropped and the .mov ending becomes .mp4, so only the stem clip
  // survives from the URL.
  EXPECT_EQ(fs::path(NoxMediaPaths::videoPathForMP4("https://h/v/clip.mov?sig=abc#t")),
            caches / "Chat" / "Video" / "clip.mp4");
  EXPECT_EQ(fs::path(NoxMediaPaths::receiveVideoPathWithFileKey("k")),
            caches / "Chat" / "Video" / "k.mp4");
  // Empty data still makes a file of zero bytes and returns its path; the empty string is the
  // answer for refused names.
  const std::string empty = NoxMediaPaths::WriteDataToFile("blank", "");
  ASSERT_FALSE(empty.empty());
  EXPECT_TRUE(fs::exists(empty));
  EXPECT_EQ(fs::file_size(empty), 0u);
  // 3,145,728 is 3 × 1024 × 1024, so the size is reported in units of 1,048,576 bytes. A missing
  // file counts as 0.
  const std::string three = NoxMediaPaths::WriteDataToFile("three", std::string(3145728, 'x'));
  EXPECT_DOUBLE_EQ(NoxMediaPaths::getFileSize(three), 3.0);
  EXPECT_EQ(NoxMediaPaths::getFileSize("/no/such/file"), 0);
  NoxMediaPaths::cancelRecordingVideoWithFileName("three");
  EXPECT_FALSE(fs::exists(three));
  EXPECT_EQ(NoxMediaPaths::videoPathForMP4("https://h/"), "") << "no name, no path";
}

}  // namespace
}  // namespace ovra
