// The photo album: what a save stores, how albums are found by title, what survives a
// restart, and that refused input leaves the album as it was.
#include "platform/media/library/PhotoLibrary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/Uuid.h"
#include "platform/media/device/MediaAuthorization.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/media/ImageFixtures.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform::media {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
namespace fixtures = ovra::test::fixtures;

// Drives a PhotoLibrary whose files lie in a temporary directory and checks it from two sides:
// through its own queries and by reading index.json and the Assets folder directly. Changes and
// data requests finish through a callback on the manual main queue, so the fixture's helpers pump
// that queue until the answer is there and hand it back like a plain return value. A second
// PhotoLibrary on the same root stands for a restart. The authorisation status is shared by the
// whole process, which is why it is put back after each test.
class Album : public ::testing::Test {
 protected:
  Album() { ovra::test::UiTestDriver::ensureApplication(); }
  void TearDown() override { MediaAuthorization::shared().resetForTesting(); }

  // Runs a change and waits for its completion on the main queue.
  template <class T>
  MediaExpected<T> wait(const std::function<void(std::function<void(MediaExpected<T>)>)>& call) {
    std::optional<MediaExpected<T>> result;
    bool onMain = false;
    call([&](MediaExpected<T> r) {
      onMain = queue.isMainThread();
      result.emplace(std::move(r));
    });
    // EXPECT rather than ASSERT, because gtest's fatal checks can only be used in functions that
    // return void.
    EXPECT_TRUE(ovra::test::waitUntil(
        queue, [&] { return result.has_value(); }, 30s));
    EXPECT_TRUE(onMain);
    // After a timeout the caller gets an ordinary error, so its own check fails instead of an
    // empty optional being read.
    if (!result) return mediaError(MediaErrorKind::Cancelled, "no completion");
    return std::move(*result);
  }
  MediaExpected<PhotoAsset> saveImage(PhotoLibrary& lib, std::string bytes,
                                      std::optional<std::string> title) {
    return wait<PhotoAsset>([&](auto done) { lib.saveImage(bytes, title, done); });
  }
  MediaExpected<PhotoAsset> saveVideo(PhotoLibrary& lib, const fs::path& file,
                                      std::optional<std::string> title) {
    return wait<PhotoAsset>([&](auto done) { lib.saveVideo(file, title, done); });
  }
  std::vector<std::string> assetFiles() const {
    std::vector<std::string> names;
    // directory_iterator throws on a directory that does not exist, and a test whose saves are all
    // refused may not have one.
    if (!fs::exists(root / "Assets")) return names;
    // The order of the entries is unspecified, so compare whole lists only where at most one name
    // is expected; otherwise compare the count.
    for (const auto& e : fs::directory_iterator(root / "Assets"))
      names.push_back(e.path().filename());
    return names;
  }
  std::string slurp(const fs::path& p) const {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // Member order matters: root is built from temp, and use refers to queue. Destruction goes the
  // other way, so the directory outlives what is declared after it.
  platform::testing::TempDir temp;
  fs::path root = temp.path() / "Library" / "PhotoLibrary";
  ManualMainQueue queue;
  ScopedMainQueue use{queue};
  // The stored pixels are 64x48 and the last argument is the EXIF orientation, here 6, so upright
  // the picture is 48 wide and 64 high.
  const std::string jpeg = fixtures::jpeg(fixtures::quadrants(64, 48), 90, false, 6);
  const std::string png = fixtures::png(fixtures::quadrants(40, 30));
};

TEST_F(Album, TwoSavesUnderOneTitleMakeOneAlbumAndTheIndexSurvivesARestart) {
  std::string first;
  std::string second;
  {
    // The inner scope destroys this library before the next one opens, so again can know only what
    // was written to disk.
    PhotoLibrary lib(root);
    auto a = saveImage(lib, jpeg, "客服相册");
    auto b = saveImage(lib, png, "客服相册");
    auto loose = saveImage(lib, png, std::nullopt);
    ASSERT_TRUE(a && b && loose) << a.error().message << b.error().message;
    first = a->localIdentifier;
    second = b->localIdentifier;
    ASSERT_EQ(lib.albums().size(), 1u);
    EXPECT_EQ(lib.albumWithTitle("客服相册")->assetIdentifiers,
              (std::vector<std::string>{first, second}));
    // These are the first two characters of the real title: a lookup matches whole titles, not
    // prefixes.
    EXPECT_FALSE(lib.albumWithTitle("客服"));
    // The save without a title counts here but belongs to no album.
    EXPECT_EQ(lib.assets().size(), 3u);
  }
  PhotoLibrary again(root);
  ASSERT_EQ(again.albums().size(), 1u);
  const PhotoAlbum album = again.albums()[0];
  EXPECT_EQ(album.localizedTitle, "客服相册");
  auto inAlbum = again.assetsInAlbum(album.localIdentifier);
  ASSERT_EQ(inAlbum.size(), 2u);
  EXPECT_EQ(inAlbum[0].localIdentifier, first);
  EXPECT_EQ(inAlbum[0].uniformTypeIdentifier, "public.jpeg");
  EXPECT_EQ(inAlbum[1].uniformTypeIdentifier, "public.png");
  EXPECT_EQ(again.assets(PhotoMediaType::Image).size(), 3u);
  EXPECT_TRUE(again.assets(PhotoMediaType::Video).empty());
  // A third save after the restart still finds the album.
  ASSERT_TRUE(saveImage(again, jpeg, "客服相册"));
  EXPECT_EQ(again.albums().size(), 1u);
  EXPECT_EQ(again.albums()[0].assetIdentifiers.size(), 3u);
}

TEST_F(Album, FullSizeDataRoundTripsExactlyWithTypeAndOrientation) {
  PhotoLibrary lib(root);
  auto saved = saveImage(lib, jpeg, std::nullopt);
  ASSERT_TRUE(saved);
  EXPECT_TRUE(isUuid(saved->localIdentifier));
  // The name on disk is the new identifier plus an extension for the type, so it takes nothing
  // from the album title.
  EXPECT_EQ(saved->fileName, saved->localIdentifier + ".jpg");
  // EXIF 6 stores the picture turned: the asset has the upright size.
  EXPECT_EQ(saved->pixelWidth, 48);
  EXPECT_EQ(saved->pixelHeight, 64);
  auto data =
      wait<PhotoAssetData>([&](auto done) { lib.requestImageData(saved->localIdentifier, done); });
  ASSERT_TRUE(data) << data.error().message;
  // Byte equality shows that the picture is stored as it came and not encoded again, which would
  // lose quality.
  EXPECT_EQ(data->bytes, jpeg);
  EXPECT_EQ(data->uniformTypeIdentifier, "public.jpeg");
  EXPECT_EQ(data->orientation, ImageOrientation::Right);

  auto thumb =
      wait<Image>([&](auto done) { lib.requestThumbnail(saved->localIdentifier, 32, 1, done); });
  ASSERT_TRUE(thumb) << thumb.error().message;
  const QImage upright = thumb->uprightPixels();
  // The upright 48x64 fitted into 32 gives 24x32. Were the orientation ignored, 64x48 would give
  // 32x24 and the next check would fail.
  EXPECT_LE(std::max(upright.width(), upright.height()), 32);
  EXPECT_GT(upright.height(), upright.width());

  EXPECT_EQ(
      wait<PhotoAssetData>([&](auto done) { lib.requestImageData("nope", done); }).error().kind,
      MediaErrorKind::NotFound);
}

TEST_F(Album, RefusedPhotosLeaveTheAlbumAsItWas) {
  PhotoLibrary lib(root);
  ASSERT_TRUE(saveImage(lib, png, "a"));
  const std::string index = slurp(root / "index.json");
  const auto files = assetFiles();
  struct Case {
    const char* name;
    std::string bytes;
    MediaErrorKind kind;
  };
  // The kind tells the reasons apart: bytes that are no picture are Unsupported, a JPEG that
  // breaks off is Corrupt, and one that claims 65000x65000 is TooLarge, since its 4.225 billion
  // pixels would need about 17 GB at four bytes each, however small the file is.
  const Case cases[] = {
      {"no image", "just some text, not a picture", MediaErrorKind::Unsupported},
      {"empty", "", MediaErrorKind::Unsupported},
      {"cut JPEG", fixtures::firstHalf(jpeg), MediaErrorKind::Corrupt},
      {"huge JPEG", fixtures::withJpegSize(jpeg, 65000, 65000), MediaErrorKind::TooLarge},
  };
  for (const Case& c : cases) {
    // The title is new, so an album made before the picture was checked would show up at the end.
    auto saved = saveImage(lib, c.bytes, "b");
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error().kind, c.kind) << c.name << ": " << saved.error().message;
  }
  // The same png was accepted above, so only the missing permission can refuse it now.
  MediaAuthorization::shared().setStatus(MediaType::PhotoLibrary, AuthorizationStatus::Denied);
  EXPECT_EQ(saveImage(lib, png, "b").error().kind, MediaErrorKind::Denied);
  EXPECT_EQ(slurp(root / "index.json"), index);
  EXPECT_EQ(assetFiles(), files);
  EXPECT_FALSE(lib.albumWithTitle("b"));
}

TEST_F(Album, VideosAreCopiedWhenTheAlbumTakesThem) {
  const fs::path clip = temp.path() / "clip.mp4";
  // The default clip spec gives the 160x120 pixels and the two seconds expected below.
  ASSERT_TRUE(ovra::test::writeClip(queue, clip.string(), {}));
  EXPECT_TRUE(PhotoLibrary::isVideoCompatible(clip));
  PhotoLibrary lib(root);
  auto saved = saveVideo(lib, clip, "视频相册");
  ASSERT_TRUE(saved) << saved.error().message;
  EXPECT_EQ(saved->mediaType, PhotoMediaType::Video);
  EXPECT_EQ(saved->uniformTypeIdentifier, "public.mpeg-4");
  EXPECT_EQ(saved->pixelWidth, 160);
  EXPECT_EQ(saved->pixelHeight, 120);
  EXPECT_NEAR(saved->duration, 2.0, 0.05);
  auto file = lib.videoFile(saved->localIdentifier);
  ASSERT_TRUE(file);
  EXPECT_EQ(slurp(*file), slurp(clip));
  EXPECT_TRUE(fs::exists(clip));
  EXPECT_EQ(lib.albumWithTitle("视频相册")->assetIdentifiers.size(), 1u);
  // The identifier is known, so the error is Unsupported and not NotFound: a video has no image
  // data to give.
  EXPECT_EQ(
      wait<PhotoAssetData>([&](auto done) { lib.requestImageData(saved->localIdentifier, done); })
          .error()
          .kind,
      MediaErrorKind::Unsupported);

  auto thumb =
      wait<Image>([&](auto done) { lib.requestThumbnail(saved->localIdentifier, 80, 2, done); });
  ASSERT_TRUE(thumb) << thumb.error().message;
  // 160x120 fitted into 80 is 80x60. The 2 passed as the last number does not multiply the pixel
  // count.
  EXPECT_EQ(thumb->uprightPixels().size(), QSize(80, 60));
}

TEST_F(Album, VideosTheAlbumDoesNotTakeAreRefusedByContent) {
  PhotoLibrary lib(root);
  const fs::path text = temp.path() / "notes.mp4";
  std::ofstream(text) << "this is not a video";
  const fs::path photo = temp.path() / "photo.mp4";
  std::ofstream(photo, std::ios::binary) << png;
  // All three names end in .mp4, so the extension cannot be what decides: plain text, a valid PNG
  // and a file that is not there.
  for (const fs::path& file : {text, photo, temp.path() / "missing.mp4"}) {
    EXPECT_FALSE(PhotoLibrary::isVideoCompatible(file)) << file;
    EXPECT_FALSE(saveVideo(lib, file, "x")) << file;
  }
  EXPECT_TRUE(assetFiles().empty());
  EXPECT_TRUE(lib.albums().empty());
}

TEST_F(Album, AlbumsAreMadeAndFilledByIdentifier) {
  PhotoLibrary lib(root);
  auto album = wait<PhotoAlbum>([&](auto done) { lib.createAlbum("手动", done); });
  ASSERT_TRUE(album);
  auto photo = saveImage(lib, png, std::nullopt);
  ASSERT_TRUE(photo);
  auto add = [&](std::string albumId, std::vector<std::string> ids) {
    std::optional<MediaStatus> status;
    lib.addAssets(albumId, ids, [&](MediaStatus s) { status.emplace(s); });
    EXPECT_TRUE(ovra::test::waitUntil(
        queue, [&] { return status.has_value(); }, 30s));
    return status.value_or(mediaError(MediaErrorKind::Cancelled, "no completion"));
  };
  EXPECT_TRUE(add(album->localIdentifier, {photo->localIdentifier}));
  EXPECT_TRUE(add(album->localIdentifier, {photo->localIdentifier}));  // once only
  EXPECT_EQ(add("no-such-album", {photo->localIdentifier}).error().kind, MediaErrorKind::NotFound);
  // One unknown identifier fails the whole call, even beside a known one.
  EXPECT_EQ(add(album->localIdentifier, {photo->localIdentifier, "ghost"}).error().kind,
            MediaErrorKind::NotFound);
  EXPECT_EQ(lib.assetsInAlbum(album->localIdentifier).size(), 1u);
}

TEST_F(Album, DeletedAssetsLeaveTheIndexTheirAlbumsAndTheDisk) {
  PhotoLibrary lib(root);
  auto kept = saveImage(lib, png, std::string("客服"));
  auto gone = saveImage(lib, jpeg, std::string("客服"));
  ASSERT_TRUE(kept && gone);
  auto remove = [&](const std::vector<std::string>& ids) {
    std::optional<MediaStatus> status;
    lib.deleteAssets(ids, [&](const MediaStatus& s) { status.emplace(s); });
    EXPECT_TRUE(ovra::test::waitUntil(
        queue, [&] { return status.has_value(); }, 30s));
    return status.value_or(mediaError(MediaErrorKind::Cancelled, "no completion"));
  };
  // An unknown one among them: nothing changes.
  EXPECT_EQ(remove({gone->localIdentifier, "ghost"}).error().kind, MediaErrorKind::NotFound);
  // The known asset named in the refused call is still there, so the identifiers have to be
  // checked before anything is removed.
  EXPECT_EQ(lib.assets().size(), 2u);
  EXPECT_EQ(assetFiles().size(), 2u);

  EXPECT_TRUE(remove({gone->localIdentifier}));
  EXPECT_FALSE(lib.asset(gone->localIdentifier));
  ASSERT_EQ(lib.assets().size(), 1u);
  EXPECT_EQ(lib.assets()[0].localIdentifier, kept->localIdentifier);
  EXPECT_EQ(assetFiles(), std::vector<std::string>{kept->fileName});
  EXPECT_EQ(lib.albumWithTitle("客服")->assetIdentifiers,
            std::vector<std::string>{kept->localIdentifier});
  // As stored: a restart reads the same.
  PhotoLibrary again(root);
  EXPECT_EQ(again.assets().size(), 1u);
  EXPECT_FALSE(again.asset(gone->localIdentifier));

  MediaAuthorization::shared().setStatus(MediaType::PhotoLibrary, AuthorizationStatus::Denied);
  EXPECT_EQ(remove({kept->localIdentifier}).error().kind, MediaErrorKind::Denied);
  EXPECT_EQ(lib.assets().size(), 1u);
}

TEST_F(Album, AnUnreadableIndexIsKeptAsideAndForeignEntriesAreSkipped) {
  fs::create_directories(root);
  std::ofstream(root / "index.json") << "{ not json";
  {
    PhotoLibrary lib(root);
    EXPECT_TRUE(lib.assets().empty());
    // The bad text is kept under another name, so the next write of index.json cannot destroy it.
    EXPECT_EQ(slurp(root / "index.json.unreadable"), "{ not json");
  }
  // Three entries, one usable: the first names a file outside the library's folder, the second has
  // an identifier that is no UUID, the third is well formed. The album lists the first and the
  // third.
  std::ofstream(root / "index.json", std::ios::trunc) << R"({"version":1,"assets":[
           {"id":"E621E1F8-C36C-495A-93FC-0C247A3E6E5F","mediaType":1,"file":"../../escape.jpg"},
           {"id":"not-a-uuid","mediaType":1,"file":"a.jpg"},
           {"id":"F621E1F8-C36C-495A-93FC-0C247A3E6E5F","mediaType":1,"file":"F621E1F8-C36C-495A-93FC-0C247A3E6E5F.jpg","modified":5}],
         "albums":[{"id":"A621E1F8-C36C-495A-93FC-0C247A3E6E5F","title":"t",
                    "assets":["E621E1F8-C36C-495A-93FC-0C247A3E6E5F","F621E1F8-C36C-495A-93FC-0C247A3E6E5F"]}]})";
  PhotoLibrary lib(root);
  // No picture file was written for the surviving entry, so loading goes by the entry alone and
  // does not require the file.
  ASSERT_EQ(lib.assets().size(), 1u);
  EXPECT_EQ(lib.assets()[0].localIdentifier, "F621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  // The album's reference to the skipped asset is dropped along with it, which leaves one of the
  // two.
  EXPECT_EQ(lib.albumWithTitle("t")->assetIdentifiers.size(), 1u);
}

}  // namespace
}  // namespace ovra::platform::media
