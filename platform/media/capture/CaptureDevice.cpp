/*
 * Holds a device's settings and finds the machine's devices. Each setter runs the same steps:
 * requireLock(), then a capability or range check, then storing the value, so a refused call
 * changes nothing. The stored zoom takes effect when applyZoom() crops a picture, and a ramp
 * changes it step by step from a main-queue timer. Lookups go through devices(), which takes its
 * list from the installed provider or else from the cached discovery, and filters it by media
 * type.
 */
#include "platform/media/capture/CaptureDevice.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <mutex>

#include "platform/media/audio/AudioInput.h"
#include "platform/media/capture/AudioInputCaptureDevice.h"
#include "platform/media/capture/SyntheticCaptureDevice.h"
#include "platform/media/capture/V4l2CaptureDevice.h"

namespace ovra::platform::media {
namespace {

constexpr Duration kRampStep = std::chrono::milliseconds(16);

// Created on first use, so the provider can be set even while other files' statics are being
// initialised.
std::mutex& providerMutex() {
  static std::mutex m;
  return m;
}

CaptureDevice::Provider& provider() {
  static CaptureDevice::Provider p;
  return p;
}

// The machine's devices, found once: cameras keep their state (zoom, torch) between sessions.
std::vector<std::shared_ptr<CaptureDevice>> discovered() {
  // The list is built by the first call and kept for the life of the process, so a camera plugged
  // in later is not added.
  static const std::vector<std::shared_ptr<CaptureDevice>> all = [] {
    std::vector<std::shared_ptr<CaptureDevice>> out;
    auto cameras = V4l2CaptureDevice::discover();
    if (cameras.empty()) {
      out.push_back(std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Back));
      out.push_back(std::make_shared<SyntheticCaptureDevice>(CaptureDevicePosition::Front));
    } else {
      out.insert(out.end(), cameras.begin(), cameras.end());
    }
    out.push_back(std::make_shared<AudioInputCaptureDevice>(AudioInput::makeDefault()));
    return out;
  }();
  return all;
}

// The edges count as inside; a NaN coordinate fails the comparisons and is rejected.
bool validPoint(QPointF p) { return p.x() >= 0 && p.x() <= 1 && p.y() >= 0 && p.y() <= 1; }

}  // namespace

CaptureDevice::~CaptureDevice() = default;

MediaStatus CaptureDevice::lockForConfiguration() {
  if (auto refusal = configurationLockRefusal(); !refusal) return refusal;
  // The lock is a flag, not a counter or a mutex: taking it twice succeeds, and a single unlock
  // releases it.
  locked_ = true;
  return {};
}

void CaptureDevice::unlockForConfiguration() { locked_ = false; }

MediaStatus CaptureDevice::requireLock() const {
  if (!locked_) return mediaError(MediaErrorKind::Refused, "the device is not locked");
  return {};
}

MediaStatus CaptureDevice::setTorchMode(TorchMode mode) {
  if (auto s = requireLock(); !s) return s;
  // Without a torch even TorchMode::Off is refused.
  if (!hasTorch()) return mediaError(MediaErrorKind::Unsupported, "the device has no torch");
  torch_ = mode;
  return {};
}

bool CaptureDevice::isFocusModeSupported(FocusMode) const {
  return mediaType() == MediaType::Video;
}

MediaStatus CaptureDevice::setFocusMode(FocusMode mode) {
  if (auto s = requireLock(); !s) return s;
  if (!isFocusModeSupported(mode)) return mediaError(MediaErrorKind::Unsupported, "no such focus");
  focusMode_ = mode;
  return {};
}

MediaStatus CaptureDevice::setFocusPointOfInterest(QPointF point) {
  if (auto s = requireLock(); !s) return s;
  // A point outside the unit square gets the same Unsupported error as a device without focus
  // points.
  if (!isFocusPointOfInterestSupported() || !validPoint(point)) {
    return mediaError(MediaErrorKind::Unsupported, "no such focus point");
  }
  focusPoint_ = point;
  return {};
}

bool CaptureDevice::isExposureModeSupported(ExposureMode) const {
  return mediaType() == MediaType::Video;
}

MediaStatus CaptureDevice::setExposureMode(ExposureMode mode) {
  if (auto s = requireLock(); !s) return s;
  if (!isExposureModeSupported(mode)) {
    return mediaError(MediaErrorKind::Unsupported, "no such exposure");
  }
  exposureMode_ = mode;
  return {};
}

MediaStatus CaptureDevice::setExposurePointOfInterest(QPointF point) {
  if (auto s = requireLock(); !s) return s;
  if (!isExposurePointOfInterestSupported() || !validPoint(point)) {
    return mediaError(MediaErrorKind::Unsupported, "no such exposure point");
  }
  exposurePoint_ = point;
  return {};
}

MediaStatus CaptureDevice::setVideoZoomFactor(double factor) {
  if (auto s = requireLock(); !s) return s;
  if (factor < 1 || factor > videoMaxZoomFactor()) {
    return mediaError(MediaErrorKind::Unsupported, "zoom factor out of range");
  }
  // A ramp still running would overwrite the new factor on its next tick.
  ramp_.cancel();
  zoom_ = factor;
  return {};
}

// The lock is needed only to start the ramp; the ticks do not check it, so zooming goes on after
// unlockForConfiguration().
MediaStatus CaptureDevice::rampToVideoZoomFactor(double factor, double rate) {
  if (auto s = requireLock(); !s) return s;
  if (factor < 1 || factor > videoMaxZoomFactor() || rate <= 0) {
    return mediaError(MediaErrorKind::Unsupported, "zoom factor out of range");
  }
  ramp_.cancel();
  // The zoom is multiplied by the same step each tick, which makes the ramp even in powers of two.
  // At rate 10 a 16 ms tick gives 2^0.16, about 1.117, so going from 1 to 2 takes seven ticks, the
  // last one cut short.
  const double step = std::pow(2.0, rate * std::chrono::duration<double>(kRampStep).count());
  ramp_ = MainQueue::current().every(kRampStep, [this, factor, step] {
    // min and max stop the last step exactly on factor; without them the zoom could overshoot and
    // the equality test that ends the ramp would not hold.
    const double next =
        zoom_ < factor ? std::min(factor, zoom_ * step) : std::max(factor, zoom_ / step);
    zoom_ = next;
    if (zoom_ == factor) ramp_.cancel();
  });
  return {};
}

QImage CaptureDevice::applyZoom(const QImage& full) const {
  // The small margin skips the redraw when the zoom is 1 or a rounding error above it.
  if (zoom_ <= 1.0001 || full.isNull()) return full;
  // At zoom 2 a 640 × 480 picture gives a 320 × 240 part starting at (160, 120), which is then
  // drawn over the full 640 × 480.
  const QSizeF part(full.width() / zoom_, full.height() / zoom_);
  const QRectF source((full.width() - part.width()) / 2, (full.height() - part.height()) / 2,
                      part.width(), part.height());
  QImage out(full.size(), QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF(QPointF(0, 0), QSizeF(full.size())), full, source);
  return out;
}

std::vector<std::shared_ptr<CaptureDevice>> CaptureDevice::devices(MediaType type) {
  Provider p;
  {
    // The provider is copied under the mutex but called after its release, so it may itself call
    // setDeviceProvider() without deadlock.
    std::lock_guard lock(providerMutex());
    p = provider();
  }
  std::vector<std::shared_ptr<CaptureDevice>> all = p ? p() : discovered();
  std::vector<std::shared_ptr<CaptureDevice>> out;
  // Null entries from a provider are dropped here, so callers can use each device without a check.
  std::copy_if(all.begin(), all.end(), std::back_inserter(out),
               [type](const auto& d) { return d && d->mediaType() == type; });
  return out;
}

std::shared_ptr<CaptureDevice> CaptureDevice::defaultDevice(MediaType type) {
  auto all = devices(type);
  // The order of the list decides the default: the first device of the type wins.
  return all.empty() ? nullptr : all.front();
}

std::shared_ptr<CaptureDevice> CaptureDevice::device(MediaType type,
                                                     CaptureDevicePosition position) {
  for (auto& d : devices(type)) {
    if (d->position() == position) return d;
  }
  return nullptr;
}

void CaptureDevice::setDeviceProvider(Provider p) {
  std::lock_guard lock(providerMutex());
  provider() = std::move(p);
}

}  // namespace ovra::platform::media
