// Runs capture (a capture session): device inputs (one camera, one microphone),
// outputs, a preset for the picture size, configuration changes applied together at commit (a
// camera flip swaps inputs inside one), and the live pictures for preview views. Main queue
// only; outputs that deliver elsewhere do so on their own queues.
//
//   CaptureSession session;
//   session.setSessionPreset(CaptureSessionPreset::Preset640x480);
//   session.addInput(*CaptureDeviceInput::make(CaptureDevice::defaultDevice(MediaType::Video)));
//   session.addOutput(movie);
//   session.startRunning();
#pragma once

#include <QSize>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CaptureOutput.h"

namespace ovra::platform::media {

enum class CaptureSessionPreset {
  Photo,
  High,
  Medium,
  Low,
  Preset352x288,
  Preset640x480,
  Preset1280x720,
  Preset1920x1080,
};

class CaptureSession {
 public:
  CaptureSession();
  ~CaptureSession();
  CaptureSession(const CaptureSession&) = delete;
  CaptureSession& operator=(const CaptureSession&) = delete;

  // The picture size a preset streams at.
  static QSize presetSize(CaptureSessionPreset preset);
  bool canSetSessionPreset(CaptureSessionPreset preset) const;
  void setSessionPreset(CaptureSessionPreset preset);
  CaptureSessionPreset sessionPreset() const { return preset_; }
  CaptureFormat format() const;

  // Changes between the two take effect together at the commit.
  void beginConfiguration();
  void commitConfiguration();

  // One input per media type.
  bool canAddInput(const std::shared_ptr<CaptureDeviceInput>& input) const;
  void addInput(std::shared_ptr<CaptureDeviceInput> input);
  void removeInput(const std::shared_ptr<CaptureDeviceInput>& input);
  const std::vector<std::shared_ptr<CaptureDeviceInput>>& inputs() const { return inputs_; }
  bool hasInput(MediaType type) const;
  std::shared_ptr<CaptureDeviceInput> input(MediaType type) const;

  bool canAddOutput(const std::shared_ptr<CaptureOutput>& output) const;
  void addOutput(std::shared_ptr<CaptureOutput> output);
  void removeOutput(const std::shared_ptr<CaptureOutput>& output);
  const std::vector<std::shared_ptr<CaptureOutput>>& outputs() const { return outputs_; }

  void startRunning();
  void stopRunning();
  bool isRunning() const { return running_; }

  // Each camera picture as it comes (before any output's connection), for previews.
  ObserverToken addPreviewObserver(std::function<void(const VideoFrame&)> fn);
  // A device that fails while running; the session goes on without it.
  void setRuntimeErrorHandler(std::function<void(const MediaError&)> handler);

 private:
  void apply();
  void startDevice(const std::shared_ptr<CaptureDevice>& device);
  void videoArrived(const CaptureDevice* from, const VideoFrame& frame);
  void audioArrived(const CaptureDevice* from, const AudioChunk& chunk);

  CaptureSessionPreset preset_ = CaptureSessionPreset::High;
  int configurationDepth_ = 0;
  bool running_ = false;
  std::vector<std::shared_ptr<CaptureDeviceInput>> inputs_;
  std::vector<std::shared_ptr<CaptureOutput>> outputs_;
  // Devices this session started, with the format they stream.
  std::vector<std::shared_ptr<CaptureDevice>> streaming_;
  QSize streamingSize_;
  std::map<int, std::function<void(const VideoFrame&)>> previews_;
  int nextPreview_ = 1;
  std::function<void(const MediaError&)> onRuntimeError_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform::media
