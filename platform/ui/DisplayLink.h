// A frame callback on the main queue's clock, as the platform's display link: while
// it runs it calls back once per frame (60 a second, or preferredFramesPerSecond), with the
// frame's timestamp, the next one's and the time between; none while paused and none after
// invalidate(). It runs from construction (create it paused to start later); its owner keeps
// it and destroying it stops it, also from inside its own callback. Frames a busy queue
// missed are skipped, not made up.
//
//   link_ = std::make_unique<DisplayLink>([this](DisplayLink& link) { step(link.duration()); });
//   link_->setPaused(true);
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform {

class DisplayLink {
 public:
  using Callback = std::function<void(DisplayLink&)>;
  static constexpr int kMaximumFramesPerSecond = 60;

  explicit DisplayLink(Callback callback);
  ~DisplayLink();
  DisplayLink(const DisplayLink&) = delete;
  DisplayLink& operator=(const DisplayLink&) = delete;

  bool isPaused() const { return paused_; }
  void setPaused(bool paused);
  // Stops it for good; setPaused(false) does nothing afterwards.
  void invalidate();
  bool isValid() const { return valid_; }
  // 0 (the default) or anything above the maximum runs at the maximum.
  int preferredFramesPerSecond() const { return preferredFramesPerSecond_; }
  void setPreferredFramesPerSecond(int framesPerSecond);

  // The frame being delivered (or the last one), and when the next is due.
  TimePoint timestamp() const { return timestamp_; }
  TimePoint targetTimestamp() const { return timestamp_ + duration(); }
  // Time between frames.
  Duration duration() const;

 private:
  void schedule(TimePoint from);
  void frame();

  Callback callback_;
  Timer timer_;
  TimePoint timestamp_{};
  int preferredFramesPerSecond_ = 0;
  bool paused_ = false;
  bool valid_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform
