// Loads remote pictures into ImageViews: http/https only, through platform/net; a reply
// counts only with a 2xx status and a non-empty body; bytes are decoded by ImageSource
// (every cap applies, a picture past them is refused from its header before any pixel is
// decoded) off the main queue, a few at a time, at the size the view shows them (the
// thumbnail path: a 49-Mpx photo in a row costs a row's pixels, not 196 MB). Only load()
// with kFullSize gives the picture as stored, for the viewer. Decoded pictures share one
// memory budget, least recently used first out, with the decodes callers make beside the
// loads (decodeWithinBudget), which wait for room in it; encoded bytes are kept on disk under the
// cache key the caller gives (a signed URL changes with every signature and is never a key).
// Local files (downloaded media) take the same path without the disk cache. Loading the media
// library fixes the allocator's threshold for mapping large blocks on their own (256 KiB), so
// the pages of a decoded picture go back to the system when it is freed.
// A view shows its placeholder until its picture arrives; a later load or setImage on the
// same view drops the earlier load, so a reused cell never shows another row's picture.
// Fetches of one key are shared, a few at once; a queued fetch nobody waits for any more never
// starts, and one running gives its slot to a fetch somebody waits for, so pictures scrolled
// away while they trickle in hold nothing back. A fetch's bytes go to its disk cache file as
// they arrive and are decoded from there, never held whole in memory while they come; one that
// ends without an answer (no reply, nothing came for the stall timeout) is asked for again by
// the next load of its key. URLs and keys never reach a log.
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
#include <string_view>
#include <type_traits>

#include "platform/foundation/WorkerPool.h"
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
    // Decoded pixels kept for reuse: a screenful of rows many times over.
    std::size_t memoryBudgetBytes = 64u << 20;
    int maxConcurrentFetches = 4;
    // Decodes at once: each holds a picture's bytes and its reduced pixels while it runs.
    int maxConcurrentDecodes = 2;
    // Longer side in pixels of a picture decoded for a view (twice the widest row at scale
    // 2); a view decodes at the power of two >= its own longer side, at least 256.
    int maxPixelSize = 1024;
    // Empty: Paths::caches() / "ImageCache".
    std::filesystem::path diskDirectory;
    // A fetch ends once it has taken timeout, or once no byte came for stallTimeout (0: only
    // timeout bounds it). setFetchTimeouts changes them for the fetches that start later.
    std::chrono::milliseconds timeout{std::chrono::seconds(30)};
    std::chrono::milliseconds stallTimeout{0};
    // Pixels per point of the decoded pictures.
    double scale = 1.0;
  };
  using Completion = std::function<void(const MediaExpected<AnimatedImage>&)>;
  using Ticket = std::uint64_t;
  // load()'s size for the picture as stored (the viewer).
  static constexpr int kFullSize = 0;

  explicit ImageLoadingService(HttpClient& http);
  ImageLoadingService(HttpClient& http, Options options);
  ~ImageLoadingService();
  ImageLoadingService(const ImageLoadingService&) = delete;
  ImageLoadingService& operator=(const ImageLoadingService&) = delete;

  // The process's service, unless replaced (the caller keeps ownership of a replacement;
  // nullptr restores the default). It fetches through HttpClient::shared() as it is when each
  // fetch starts.
  static ImageLoadingService& shared();
  static void setShared(ImageLoadingService* service);

  // The bounds of fetches started from now on (Options::timeout, Options::stallTimeout): the
  // kit gives the process's service those of its media fetches. Main queue only.
  void setFetchTimeouts(std::chrono::milliseconds timeout, std::chrono::milliseconds stallTimeout);

  // Main queue only. Shows placeholder now (a memory-cache hit shows the picture at once),
  // then the picture, animated when it has several frames. done, when given, runs once the
  // load ends and the view still waited for it.
  void setImage(ImageView& view, std::string url, std::string cacheKey,
                const Image& placeholder = Image(), Completion done = {});
  // Drops the view's load, if any; the view keeps what it shows.
  void cancel(ImageView& view);

  // A local file (downloaded media, never a symlink) shown the same way; no disk cache.
  void setImageFromFile(ImageView& view, std::filesystem::path path, std::string cacheKey,
                        const Image& placeholder = Image(), Completion done = {});

  // The same without a view; done runs on the main queue unless cancelled. maxPixelSize is
  // the longer side to decode at; without it, kFullSize: the picture as stored.
  Ticket load(std::string url, std::string cacheKey, Completion done);
  Ticket load(std::string url, std::string cacheKey, int maxPixelSize, Completion done);
  Ticket loadFile(std::filesystem::path path, std::string cacheKey, int maxPixelSize,
                  Completion done);
  void cancel(Ticket ticket);

  // Decodes made beside the loads (a fetched picture turned into another format, or checked
  // before it is stored) take their pixels from the same budget: work runs on a worker once
  // bytes (what it holds at its height) fit beside the other such decodes, in the order
  // asked, the kept pictures leaving, least recently used first, to make room; one larger
  // than the whole budget runs alone. done(result) runs on the main queue afterwards; when
  // work throws (out of memory), done(ifThrown), or an error for a result that is an Expected.
  // cancel(ticket) drops a decode that has not started and the done of one that has. However
  // a decode ends (returns, throws, is cancelled, or the service goes), its share comes back.
  template <typename Work, typename Done>
  Ticket decodeWithinBudget(std::size_t bytes, Work work, Done done) {
    using Result = std::invoke_result_t<Work&>;
    using Traits = platform::detail::ExpectedTraits<Result>;
    static_assert(Traits::value, "a result that is no Expected names its failure (ifThrown)");
    Result failed(thrownWorkError(std::type_identity<typename Traits::Error>{}, "decode failed"));
    return decodeWithinBudget(bytes, std::move(work), std::move(done), std::move(failed));
  }
  template <typename Work, typename Done, typename Failure>
  Ticket decodeWithinBudget(std::size_t bytes, Work work, Done done, Failure ifThrown) {
    using Result = std::invoke_result_t<Work&>;
    auto result = std::make_shared<std::optional<Result>>();
    return runWithinBudget(
        bytes, [result, work = std::move(work)]() mutable { result->emplace(work()); },
        [result, done = std::move(done), failed = Result(std::move(ifThrown))](bool ran) mutable {
          done(ran ? std::move(**result) : std::move(failed));
        });
  }
  // Bytes those decodes hold now; the most the kept pictures and they held at once; how many
  // have started (tests, benchmarks).
  std::size_t reservedBytes() const;
  std::size_t peakHeldBytes() const;
  std::int64_t budgetedDecodes() const;
  // Starts a new peak from what is held now.
  void resetPeakHeldBytes();

  // What is in memory for the key, at the largest size decoded.
  std::optional<AnimatedImage> cachedImage(const std::string& cacheKey);

  // Pictures made elsewhere (composed row pictures, stills) kept under the same budget as
  // the loads, least recently used out first, their cost their decoded bytes; keys are the
  // caller's and never meet a load's. Main queue only.
  void keepImage(const std::string& key, AnimatedImage image);
  std::optional<AnimatedImage> keptImage(const std::string& key);
  void forgetKeptImage(const std::string& key);
  // Forgets every kept picture whose key starts with prefix.
  void forgetKeptImages(std::string_view prefix);
  std::size_t keptImageCount(std::string_view prefix) const;
  // Bytes of decoded pixels held for reuse, loads and kept pictures (at most the budget).
  std::size_t memoryBytes() const;
  std::size_t memoryBudgetBytes() const;
  // Pixels decoded so far, and the most decodes that ran at once (tests, benchmarks).
  std::int64_t decodedPixels() const;
  int peakConcurrentDecodes() const;
  // Drops every decoded picture (loads and kept ones); the pages they took go back to the
  // system once the main queue has finished what it is doing.
  void clearMemory();
  // Removes the disk folder and every cached file in it.
  MediaStatus clearDisk();
  const std::filesystem::path& diskDirectory() const;

 private:
  // http nullptr: HttpClient::shared() at each fetch.
  ImageLoadingService(HttpClient* http, Options options);
  // done(true) once work returned, done(false) once it threw.
  Ticket runWithinBudget(std::size_t bytes, std::function<void()> work,
                         std::function<void(bool ran)> done);

  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ovra::platform::media
