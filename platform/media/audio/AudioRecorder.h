// Records voice from an AudioInput into a 16-bit PCM WAV file (8 kHz mono for voice
// messages). Samples are written on a worker as they come; stop() returns at once and the
// finished handler runs on the main queue once the file is complete. Metering gives the
// average (RMS) and peak level in dBFS of what arrived since the last updateMeters(), with
// -160 for silence. One recording per recorder.
//
//   auto r = AudioRecorder::create(path, {8000, 1});     // makes the file, like prepare
//   if (!r) return r.error();
//   (*r)->setFinishedHandler([](bool ok) { ... });         // main queue, once
//   (*r)->record();   ...   (*r)->updateMeters(); (*r)->averagePower();   ...   (*r)->stop();
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform {
class DispatchQueue;
}

namespace ovra::platform::media {

class AudioInput;

class AudioRecorder {
 public:
  using FinishedHandler = std::function<void(bool success)>;
  using ErrorHandler = std::function<void(const MediaError&)>;

  // The level updateMeters() reports for silence (and before anything was metered).
  static constexpr float kSilence = -160.0f;

  // Creates (or empties) the file at path, not following a symlink there, with a WAV header.
  // input defaults to AudioInput::makeDefault().
  static MediaExpected<std::unique_ptr<AudioRecorder>> create(
      const std::filesystem::path& path, const AudioFormat& format,
      std::unique_ptr<AudioInput> input = nullptr);
  ~AudioRecorder();
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  // Starts capturing. Denied without microphone authorisation; Refused once stopped.
  MediaStatus record();
  // Ends the recording: the file is completed on a worker, then the finished handler runs
  // with success (false when writing failed or the device broke). No-op unless recording.
  void stop();
  bool isRecording() const { return recording_; }
  // Seconds recorded so far; 0 when not recording.
  double currentTime() const;
  const std::filesystem::path& url() const { return path_; }
  const AudioFormat& format() const { return format_; }

  void setMeteringEnabled(bool enabled) { metering_ = enabled; }
  bool isMeteringEnabled() const { return metering_; }
  // Takes the levels of the samples that arrived since the last call.
  void updateMeters();
  float averagePower(int channel = 0) const;
  float peakPower(int channel = 0) const;

  // Called on the main queue when the file is complete (after stop(), a device failure or
  // the PCM cap); empty handlers are skipped.
  void setFinishedHandler(FinishedHandler handler) { onFinished_ = std::move(handler); }
  // Called on the main queue before the finished handler when the device or the file failed.
  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
  // Removes the file; refused while recording.
  MediaStatus deleteRecording();

 private:
  struct Sink;
  struct Meter {
    double sumSquares = 0;
    std::int64_t count = 0;
    int peak = 0;
    float average = kSilence;
    float peakLevel = kSilence;
  };
  AudioRecorder(std::filesystem::path path, AudioFormat format, std::unique_ptr<AudioInput> input,
                std::shared_ptr<Sink> sink);
  void take(const AudioChunk& chunk);
  void finish(std::optional<MediaError> failure);

  std::filesystem::path path_;
  AudioFormat format_;
  std::unique_ptr<AudioInput> input_;
  std::shared_ptr<Sink> sink_;
  // Beside the sink, not in it: queued writes hold the sink.
  std::shared_ptr<DispatchQueue> sinkQueue_;
  std::vector<Meter> meters_;
  FinishedHandler onFinished_;
  ErrorHandler onError_;
  MainQueue* queue_ = nullptr;
  std::int64_t frames_ = 0;
  bool metering_ = false;
  bool recording_ = false;
  bool stopped_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra::platform::media
