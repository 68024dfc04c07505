// Loads remote pictures into ImageViews: http/https only, through platform/net; a reply
// counts only with a 2xx status and a non-empty body; bytes are decoded by ImageSource
// (every cap applies) off the main queue. Results are kept in memory and on disk under the
// cache key the caller gives (a signed URL changes with every signature and is never a key).
// A view shows its placeholder until its picture arrives; a later load or setImage on the
// same view drops the earlier load, so a reused cell never shows another row's picture.
// Fetches of one key are shared; a queued fetch nobody waits for any more never starts.
// URLs and keys never reach a log.
//
//   ImageLoadingService::shared().setImage(*avatar, signedUrl, "avatar/" + userId, placeholder);
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/image/AnimatedImage.h"

namespace ovra::platform {
class HttpClient;
class ImageView;
}  // namespace ovra::platform

namespace ovra::platform::media {

class ImageLoadingService {
 public:
  struct Options {
    std::size_t memoryBudgetBytes = 64u << 20;
    int maxConcurrentFetches = 4;
    // Empty: Paths::caches() / "ImageCache".
    std::filesystem::path diskDirectory;
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    // Pixels per point of the decoded pictures.
    double scale = 1.0;
  };
  using Completion = std::function<void(const MediaExpected<AnimatedImage>&)>;
  using Ticket = std::uint64_t;

  explicit ImageLoadingService(HttpClient& http);
  ImageLoadingService(HttpClient& http, Options options);
  ~ImageLoadingService();
  ImageLoadingService(const ImageLoadingService&) = delete;
  ImageLoadingService& operator=(const ImageLoadingService&) = delete;

  // The process's service on HttpClient::shared(), unless replaced (the caller keeps
  // ownership of a replacement; nullptr restores the default).
  static ImageLoadingService& shared();
  static void setShared(ImageLoadingService* service);

  // Main queue only. Shows placeholder now (a memory-cache hit shows the picture at once),
  // then the picture, animated when it has several frames. done, when given, runs once the
  // load ends and the view still waited for it.
  void setImage(ImageView& view, std::string url, std::string cacheKey,
                const Image& placeholder = Image(), Completion done = {});
  // Drops the view's load, if any; the view keeps what it shows.
  void cancel(ImageView& view);

  // The same without a view; done runs on the main queue unless cancelled.
  Ticket load(std::string url, std::string cacheKey, Completion done);
  void cancel(Ticket ticket);

  std::optional<AnimatedImage> cachedImage(const std::string& cacheKey);
  void clearMemory();
  // Removes the disk folder and every cached file in it.
  MediaStatus clearDisk();
  const std::filesystem::path& diskDirectory() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ovra::platform::media
