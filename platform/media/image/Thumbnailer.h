// Makes thumbnails off the main queue: a bounded queue of requests, a few at a time on the
// shared worker pool, each completing on the main queue with an upright Image whose longer
// side is at most the asked pixel size (JPEG and WebP decode at reduced size). When more
// requests wait than the bound, the oldest waiting one completes with Cancelled (rows
// scrolled away are the ones that matter least).
//
//   auto ticket = Thumbnailer::shared().thumbnail(bytes, 320, 2.0,
//       [weak](MediaExpected<Image> thumb) { ... });      // main queue
//   Thumbnailer::shared().cancel(ticket);                 // no completion then
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/ui/Image.h"

namespace ovra::platform::media {

class Thumbnailer {
 public:
  struct Options {
    int maxConcurrent = 2;
    std::size_t maxWaiting = 64;
  };
  using Completion = std::function<void(MediaExpected<Image>)>;
  using Ticket = std::uint64_t;

  Thumbnailer();
  explicit Thumbnailer(Options options);
  // Waiting and running requests are dropped without completion.
  ~Thumbnailer();
  Thumbnailer(const Thumbnailer&) = delete;
  Thumbnailer& operator=(const Thumbnailer&) = delete;

  static Thumbnailer& shared();

  // Main queue only. scale is the result's pixels per point.
  Ticket thumbnail(std::string bytes, int maxPixelSize, double scale, Completion done);
  Ticket thumbnailOfFile(std::filesystem::path path, int maxPixelSize, double scale,
                         Completion done);
  // The completion will not run.
  void cancel(Ticket ticket);

  std::size_t waitingCount() const;
  std::size_t runningCount() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace ovra::platform::media
