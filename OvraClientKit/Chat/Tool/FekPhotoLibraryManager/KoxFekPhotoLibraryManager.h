// Files what the camera screen produces into the device's photo album, in a user album named
// by the caller (else the app's display name, else "视频相册") that is made when missing, and
// asks for album authorisation. Stateless; main queue only; completions on the main queue.
//
//   KoxFekPhotoLibraryManager::savePhotoWithImage(photo, std::nullopt,
//       [](const platform::Image* saved, const std::optional<media::MediaError>& error) { ... });
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/media/MediaError.h"

namespace ovra::platform {
class Image;
}

namespace ovra {

class KoxFekPhotoLibraryManager {
 public:
  static constexpr const char* kDefaultAlbumName = "视频相册";

  using Error = std::optional<platform::media::MediaError>;
  // image is null on failure.
  using PhotoCompletion = std::function<void(const platform::Image* image, const Error& error)>;
  // videoUrl is empty on failure; localIdentifier names the album's entry ("" on failure).
  using VideoCompletion = std::function<void(const std::string& videoUrl, const Error& error,
                                             const std::string& localIdentifier)>;

  // Calls completion(granted) only when the user had to be asked.
  static void requestALAssetsLibraryAuthorizationWithCompletion(
      std::function<void(bool granted)> completion);
  static void savePhotoWithImage(const platform::Image& image,
                                 const std::optional<std::string>& assetCollectionName,
                                 PhotoCompletion completion);
  // videoUrl: a file URL or a plain path of an MPEG-4 file; handed back as given.
  static void saveVideoWithVideoUrl(const std::string& videoUrl,
                                    const std::optional<std::string>& assetCollectionName,
                                    VideoCompletion completion);

  // Takes a saved video out of the album again (its entry, its file, its place in albums);
  // done(removed) on the main queue.
  static void removeVideoWithLocalIdentifier(const std::string& localIdentifier,
                                             std::function<void(bool removed)> done = {});

  // The album a save files into.
  static std::string albumName(const std::optional<std::string>& assetCollectionName);
};

}  // namespace ovra
