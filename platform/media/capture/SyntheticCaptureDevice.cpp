/*
 * Turns a main-queue timer into a steady run of video frames. startStreaming() stores the format
 * and sink, notes the start time and calls produce(), which sends one frame when one is due and
 * then arms the timer for its own next call. The armed timer is also what isStreaming() reads, so
 * no separate running flag has to be kept in step. Frames come from a set picture or from drawn
 * quadrants, and both pass through applyZoom() before they reach the sink.
 */
#include "platform/media/capture/SyntheticCaptureDevice.h"

#include <algorithm>

#include "platform/media/audio/SyntheticAudioInput.h"
#include "platform/media/capture/AudioInputCaptureDevice.h"

namespace ovra::platform::media {
namespace {

// picture scaled to cover size, cut to it around the middle, in the camera's BGRA.
QImage filled(const QImage& picture, QSize size) {
  // The larger of the two scale factors wins: a 400x300 picture for 1280x720 grows by 3.2 to
  // 1280x960, and the cut below then starts at y = 120.
  const QImage scaled =
      picture.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  const QRect middle((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2,
                     size.width(), size.height());
  return scaled.copy(middle).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

SyntheticCaptureDevice::SyntheticCaptureDevice(CaptureDevicePosition position)
    : position_(position),
      palette_(position == CaptureDevicePosition::Front ? SyntheticPalette::front()
                                                        : SyntheticPalette::back()) {}

SyntheticCaptureDevice::~SyntheticCaptureDevice() = default;

std::shared_ptr<CaptureDevice> SyntheticCaptureDevice::makeMicrophone() {
  return std::make_shared<AudioInputCaptureDevice>(std::make_unique<SyntheticAudioInput>());
}

std::string SyntheticCaptureDevice::uniqueId() const {
  return position_ == CaptureDevicePosition::Front ? "synthetic-camera-front"
                                                   : "synthetic-camera-back";
}

std::string SyntheticCaptureDevice::localizedName() const {
  return position_ == CaptureDevicePosition::Front ? "Synthetic front camera"
                                                   : "Synthetic back camera";
}

MediaStatus SyntheticCaptureDevice::startStreaming(const CaptureFormat& format, Sink sink) {
  if (isStreaming()) return mediaError(MediaErrorKind::Refused, "the camera is streaming already");
  // produce() divides by the frame rate, so zero has to be refused before anything is stored.
  if (format.videoSize.isEmpty() || format.frameRate <= 0) {
    return mediaError(MediaErrorKind::Unsupported, "no such camera format");
  }
  format_ = format;
  sink_ = std::move(sink);
  // Zero makes the first produce() deliver nothing and just arm the timer, so the sink is not
  // called from inside startStreaming().
  frame_ = 0;
  start_ = MainQueue::current().now();
  produce();
  return {};
}

void SyntheticCaptureDevice::stopStreaming() {
  timer_.cancel();
  sink_ = {};
}

// Frame n (from 1) comes at start + n / rate: 2 s at 30 fps hold frames 1..60.
void SyntheticCaptureDevice::produce() {
  MainQueue& main = MainQueue::current();
  if (frame_ > 0 && sink_.video) {
    VideoFrame f;
    f.image =
        applyZoom(picture_.isNull() ? syntheticQuadrants(format_.videoSize, frame_ - 1, palette_)
                                    : filled(picture_, format_.videoSize));
    f.time = clockSeconds(main.now());
    f.duration = 1.0 / format_.frameRate;
    f.frameNumber = frame_ - 1;
    // A copy is called because the handler may call stopStreaming(), which clears sink_ and would
    // destroy the function while it runs.
    auto deliver = sink_.video;
    deliver(f);
  }
  ++frame_;
  // Due times count from start_, not from the previous frame, so rounding and late callbacks don't
  // add up: at 30 fps frame 3 is due 100 ms after the start.
  const auto due = start_ + std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(
                                frame_ * 1'000'000'000LL / format_.frameRate));
  // A frame already overdue gets a zero delay, so late frames follow at once and none is skipped.
  timer_ = main.after(std::max(Duration::zero(), due - main.now()), [this] { produce(); });
}

}  // namespace ovra::platform::media
