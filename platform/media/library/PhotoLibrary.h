// The device's photo album on Linux: photos and videos saved into the sandbox under
// Library/PhotoLibrary (Assets/<UUID>.<ext> plus an atomically rewritten JSON index), filed
// into user albums found by title. Changes run one after another on a worker and complete on
// the main queue; listings read the index at once. Photos are taken as encoded bytes (their
// type sniffed from the content and their header checked); videos must be MPEG-4 or
// QuickTime with H.264/HEVC video and AAC audio (or none), as a phone's album takes them.
//
//   auto& album = PhotoLibrary::shared();
//   album.saveImage(jpegBytes, "客服", [](MediaExpected<PhotoAsset> a) { ... });   // main queue
//   for (const PhotoAsset& a : album.assets()) album.requestThumbnail(a.localIdentifier, 200, 2,
//   done);
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/Image.h"

namespace ovra::platform {
class DispatchQueue;
}

namespace ovra::platform::media {

class PhotoLibrary {
 public:
  template <class T>
  using Completion = std::function<void(MediaExpected<T>)>;
  using StatusCompletion = std::function<void(MediaStatus)>;

  // The sandbox's album (Paths::library() / "PhotoLibrary"), made on first use.
  static PhotoLibrary& shared();
  // An album kept in root (created when missing); reads the index that is there.
  explicit PhotoLibrary(std::filesystem::path root);
  ~PhotoLibrary();
  PhotoLibrary(const PhotoLibrary&) = delete;
  PhotoLibrary& operator=(const PhotoLibrary&) = delete;

  const std::filesystem::path& root() const;

  // --- Changes: on the library's worker, in call order; completion on the main queue ------
  // Saves encoded photo bytes as they are; with albumTitle, also files the photo into the
  // first album of that title, made when there is none. Denied without album
  // authorisation, Unsupported for bytes that are no image, the decoder's error for a bad
  // or oversized one.
  void saveImage(std::string bytes, std::optional<std::string> albumTitle,
                 Completion<PhotoAsset> completion);
  // Copies a video file into the album (the file stays where it is); as saveImage, and
  // Unsupported for a video the album does not take (isVideoCompatible).
  void saveVideo(std::filesystem::path file, std::optional<std::string> albumTitle,
                 Completion<PhotoAsset> completion);
  // A new album, even when one with the title exists (as the platform allows).
  void createAlbum(std::string title, Completion<PhotoAlbum> completion);
  // Appends assets to an album, skipping ones already there; NotFound for an unknown album
  // or asset (then nothing changes).
  void addAssets(std::string albumId, std::vector<std::string> assetIds,
                 StatusCompletion completion);
  // Removes assets: their entries, their files and their places in albums; NotFound for an
  // unknown asset (then nothing changes).
  void deleteAssets(std::vector<std::string> assetIds, StatusCompletion completion);

  // --- Listings: the index as it is now; any thread -----------------------------------------
  // Assets of a type (all when Unknown), by modification date (ties in saving order).
  std::vector<PhotoAsset> assets(PhotoMediaType type = PhotoMediaType::Unknown,
                                 bool ascending = true) const;
  std::optional<PhotoAsset> asset(const std::string& id) const;
  std::vector<PhotoAlbum> albums() const;
  // The first album whose title is exactly title.
  std::optional<PhotoAlbum> albumWithTitle(const std::string& title) const;
  std::vector<PhotoAsset> assetsInAlbum(const std::string& albumId) const;

  // --- Contents ----------------------------------------------------------------------------
  // A photo's full-size bytes as saved, with type and orientation (worker, then main queue).
  void requestImageData(const std::string& id, Completion<PhotoAssetData> completion);
  // An upright thumbnail whose longer side is at most maxPixelSize pixels: photos through
  // the Thumbnailer, videos from their first frame (main queue).
  void requestThumbnail(const std::string& id, int maxPixelSize, double scale,
                        Completion<Image> completion);
  // Where a video asset's file is (a plain local file); Unsupported for photos.
  MediaExpected<std::filesystem::path> videoFile(const std::string& id) const;

  // Whether a video file can be saved: probed, not judged by its name. Blocking I/O.
  static MediaStatus checkVideoCompatible(const std::filesystem::path& file);
  static bool isVideoCompatible(const std::filesystem::path& file) {
    return checkVideoCompatible(file).ok();
  }

 private:
  struct State;
  std::shared_ptr<State> state_;
  // Beside the state, not in it: queued changes hold the state.
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace ovra::platform::media
