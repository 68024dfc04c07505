/*
 * Keeps the streaming devices in line with the wanted inputs, preset and running state, and passes
 * what they deliver to previews and outputs. Changes are recorded first; apply() then compares
 * them with streaming_ and stops or starts devices to match. Inside a begin/commit pair, input and
 * preset changes wait for the outermost commit. Media comes back through the sinks set up in
 * startDevice().
 */
#include "platform/media/capture/CaptureSession.h"

#include <algorithm>

#include "platform/foundation/Log.h"

namespace ovra::platform::media {

CaptureSession::CaptureSession() = default;

CaptureSession::~CaptureSession() {
  *alive_ = false;
  stopRunning();
  // Outputs are shared and can outlive the session, so their back pointer is cleared.
  for (auto& o : outputs_) o->session_ = nullptr;
}

QSize CaptureSession::presetSize(CaptureSessionPreset preset) {
  switch (preset) {
    case CaptureSessionPreset::Photo:
      return QSize(1280, 960);
    case CaptureSessionPreset::High:
      return QSize(1280, 720);
    case CaptureSessionPreset::Medium:
      return QSize(480, 360);
    case CaptureSessionPreset::Low:
      return QSize(192, 144);
    case CaptureSessionPreset::Preset352x288:
      return QSize(352, 288);
    case CaptureSessionPreset::Preset640x480:
      return QSize(640, 480);
    case CaptureSessionPreset::Preset1280x720:
      return QSize(1280, 720);
    case CaptureSessionPreset::Preset1920x1080:
      return QSize(1920, 1080);
  }
  return QSize(640, 480);
}

// Every camera streams at any of the sizes: pictures are scaled to the preset.
bool CaptureSession::canSetSessionPreset(CaptureSessionPreset) const { return true; }

void CaptureSession::setSessionPreset(CaptureSessionPreset preset) {
  // Setting the same preset again must not disturb the camera.
  if (preset_ == preset) return;
  preset_ = preset;
  if (configurationDepth_ == 0) apply();
}

CaptureFormat CaptureSession::format() const {
  CaptureFormat f;
  f.videoSize = presetSize(preset_);
  return f;
}

void CaptureSession::beginConfiguration() { ++configurationDepth_; }

// Pairs nest: after two begins the first commit only lowers the depth to 1, and the second
// applies. A commit without a begin is ignored.
void CaptureSession::commitConfiguration() {
  if (configurationDepth_ == 0) return;
  if (--configurationDepth_ == 0) apply();
}

bool CaptureSession::canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const {
  return input && !hasInput(input->mediaType());
}

void CaptureSession::addInput(std::shared_ptr<CaptureDeviceInput> input) {
  if (!canAddInput(input)) return;
  inputs_.push_back(std::move(input));
  if (configurationDepth_ == 0) apply();
}

void CaptureSession::removeInput(const std::shared_ptr<CaptureDeviceInput>& input) {
  auto it = std::find(inputs_.begin(), inputs_.end(), input);
  if (it == inputs_.end()) return;
  inputs_.erase(it);
  if (configurationDepth_ == 0) apply();
}

bool CaptureSession::hasInput(MediaType type) const { return input(type) != nullptr; }

std::shared_ptr<CaptureDeviceInput> CaptureSession::input(MediaType type) const {
  for (const auto& i : inputs_) {
    if (i->mediaType() == type) return i;
  }
  return nullptr;
}

// An output belongs to one session at a time, and session_ marks it as taken.
bool CaptureSession::canAddOutput(const std::shared_ptr<CaptureOutput>& output) const {
  return output && !output->session_;
}

// No apply() is needed, since outputs have no say in which devices stream; a new one simply joins
// the next delivery.
void CaptureSession::addOutput(std::shared_ptr<CaptureOutput> output) {
  if (!canAddOutput(output)) return;
  output->session_ = this;
  outputs_.push_back(std::move(output));
}

void CaptureSession::removeOutput(const std::shared_ptr<CaptureOutput>& output) {
  auto it = std::find(outputs_.begin(), outputs_.end(), output);
  if (it == outputs_.end()) return;
  (*it)->sessionStopped();
  (*it)->session_ = nullptr;
  outputs_.erase(it);
}

void CaptureSession::startRunning() {
  if (running_) return;
  running_ = true;
  apply();
}

// The flag is cleared before apply(), which then stops every device; only afterwards do the
// outputs hear of it, so they can finish up with running_ already false.
void CaptureSession::stopRunning() {
  if (!running_) return;
  running_ = false;
  apply();
  for (auto& o : outputs_) o->sessionStopped();
}

void CaptureSession::apply() {
  const QSize size = presetSize(preset_);
  // Stop what is no longer an input, or all of it when the session stops or the size changed.
  for (auto it = streaming_.begin(); it != streaming_.end();) {
    const auto& device = *it;
    const bool still = running_ && std::any_of(inputs_.begin(), inputs_.end(),
                                               [&](auto& i) { return i->device() == device; });
    // Only a camera depends on the size. Going from High to Medium restarts it at 480x360 while
    // the microphone streams on; going from High to Preset1280x720 changes nothing, as both are
    // 1280x720.
    const bool resized = device->mediaType() == MediaType::Video && size != streamingSize_;
    if (still && !resized) {
      ++it;
      continue;
    }
    // Old devices stop before the loop below starts new ones, so in a camera flip the first camera
    // is told to stop before the second is started.
    device->stopStreaming();
    it = streaming_.erase(it);
  }
  streamingSize_ = size;
  if (!running_) return;
  for (const auto& input : inputs_) {
    const auto& device = input->device();
    if (std::find(streaming_.begin(), streaming_.end(), device) == streaming_.end()) {
      startDevice(device);
    }
  }
}

void CaptureSession::startDevice(const std::shared_ptr<CaptureDevice>& device) {
  // The sinks hold only a weak pointer, which expires when the session's members are destroyed and
  // turns later calls into no-ops.
  std::weak_ptr<bool> alive = alive_;
  const CaptureDevice* raw = device.get();
  CaptureDevice::Sink sink;
  sink.video = [this, alive, raw](const VideoFrame& f) {
    if (!alive.expired()) videoArrived(raw, f);
  };
  sink.audio = [this, alive, raw](const AudioChunk& c) {
    if (!alive.expired()) audioArrived(raw, c);
  };
  sink.failed = [this, alive, raw](const MediaError& e) {
    if (alive.expired()) return;
    Log::warning("Capture", "device failed: " + e.message);
    auto it = std::find_if(streaming_.begin(), streaming_.end(),
                           [raw](auto& d) { return d.get() == raw; });
    // The input stays in inputs_, so the next apply() while running finds the device missing from
    // streaming_ and tries to start it again.
    if (it != streaming_.end()) streaming_.erase(it);
    if (onRuntimeError_) onRuntimeError_(e);
  };
  if (auto s = device->startStreaming(format(), std::move(sink)); !s) {
    Log::warning("Capture", "device did not start: " + s.error().message);
    if (onRuntimeError_) onRuntimeError_(s.error());
    return;
  }
  // Reached only after a successful start, so streaming_ never lists a device that refused.
  streaming_.push_back(device);
}

void CaptureSession::videoArrived(const CaptureDevice* from, const VideoFrame& frame) {
  auto current = input(MediaType::Video);
  // Drops pictures from a camera that is no longer the input, such as the old one still streaming
  // between a swap and its commit.
  if (!running_ || !current || current->device().get() != from) return;
  // A copy, so a callback can add or remove observers without upsetting the loop.
  auto previews = previews_;
  for (auto& [id, fn] : previews) {
    if (fn) fn(frame);
  }
  // The copy also keeps each output alive during the loop. One removed meanwhile has no session,
  // so its connection() is null and it is skipped.
  auto outputs = outputs_;
  for (auto& o : outputs) {
    CaptureConnection* c = o->connection(MediaType::Video);
    if (c && c->isEnabled()) o->handleVideo(c->apply(frame));
  }
}

void CaptureSession::audioArrived(const CaptureDevice* from, const AudioChunk& chunk) {
  auto current = input(MediaType::Audio);
  if (!running_ || !current || current->device().get() != from) return;
  auto outputs = outputs_;
  for (auto& o : outputs) {
    CaptureConnection* c = o->connection(MediaType::Audio);
    if (c && c->isEnabled()) o->handleAudio(chunk);
  }
}

ObserverToken CaptureSession::addPreviewObserver(std::function<void(const VideoFrame&)> fn) {
  const int id = nextPreview_++;
  previews_[id] = std::move(fn);
  std::weak_ptr<bool> alive = alive_;
  // The token carries the removal of this entry; ids count up and are not reused, so it cannot
  // remove a later observer.
  return ObserverToken([this, alive, id] {
    if (!alive.expired()) previews_.erase(id);
  });
}

void CaptureSession::setRuntimeErrorHandler(std::function<void(const MediaError&)> handler) {
  onRuntimeError_ = std::move(handler);
}

}  // namespace ovra::platform::media
