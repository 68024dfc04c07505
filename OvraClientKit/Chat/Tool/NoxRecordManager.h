// Hold-to-talk voice: records 8 kHz 16-bit mono WAV files under Caches "Chat/File" with an
// AMR copy beside each finished one, refuses recordings under one second, asks for and
// explains the microphone permission, plays voice files and bytes, converts downloaded AMR
// voices to WAV and measures media durations. One per process; main queue only. Every
// outcome (start, stop, play end, conversions) is reported on the main queue.
//
//   auto& voice = NoxRecordManager::shareManager();
//   voice.startRecordingWithFileName(name, [](const std::optional<NoxRecordError>& e) { ... });
//   voice.stopRecordingWithCompletion([](const std::optional<std::string>& path) { ... });
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/media/MediaError.h"

namespace ovra::platform::media {
class AudioPlayer;
class AudioRecorder;
}  // namespace ovra::platform::media

namespace ovra {

class NoxRecordManagerDelegate;

struct NoxRecordError {
  std::string domain;  // the localised key text ("error", "error.initRecorderFail")
  std::int64_t code = 0;
};

// The recorder's settings: what every voice file is recorded as.
struct NoxRecordSetting {
  double sampleRate = 8000.0;
  std::string formatID = "lpcm";  // linear PCM
  int bitDepth = 16;
  int numberOfChannels = 1;
};

class NoxRecordManager {
 public:
  static constexpr std::int64_t kNoPermissionCode = 122;
  static constexpr std::int64_t kRecorderFailedCode = 123;
  static constexpr std::string_view kShortRecord = "shortRecord";

  using StartCompletion = std::function<void(const std::optional<NoxRecordError>& error)>;
  // The WAV path, "shortRecord", or nullopt when the recording did not finish well.
  using StopCompletion = std::function<void(const std::optional<std::string>& result)>;
  using ConversionCompletion = std::function<void(bool ok)>;

  static NoxRecordManager& shareManager();

  void startRecordingWithFileName(const std::string& name, StartCompletion completion);
  void stopRecordingWithCompletion(StopCompletion completion);
  // Cancels the recording and deletes "Chat/File"/name".wav" (the AMR copy stays).
  void removeCurrentRecordFile(const std::string& name);
  // Drops the recorder and a kept completion without calling it.
  void cancelCurrentRecording();
  static double recordMinDuration() { return 1.0; }
  // Built on first use; recordings are made with it.
  const NoxRecordSetting& recordSetting();

  // The voice folder's paths (those of NoxMediaPaths): Caches "Chat/File", created when
  // missing ("" when it cannot be made), and <name>.wav / <fileKey>.wav in it.
  static std::string recorderMainPath();
  static std::string recorderPathWithFileName(std::string_view name);
  static std::string receiveVoicePathWithFileKey(std::string_view fileKey);

  void startPlayRecorder(const std::string& path);
  void startPlayRecorderWithData(std::string_view data);
  void stopPlayRecorder(const std::string& ignored = {});
  void pause();

  // Whole milliseconds of a local media file; 0 for a missing file or a remote URL.
  static std::uint64_t durationWithVideo(const std::string& pathOrUrl);

  // Reads the microphone status; not determined asks (answer not awaited) and says no.
  bool canRecord();
  bool requestMicroPhoneAuth();
  int microPhoneStatus() const { return microPhoneStatus_; }

  // Checked conversions between the voice formats, on a worker; completion on the main queue.
  // A bad AMR file leaves no WAV; the WAV made from one is capped.
  static void ConvertWavToAmr(const std::string& wavPath, const std::string& amrSavePath,
                              ConversionCompletion completion);
  static void ConvertAmrToWav(const std::string& amrPath, const std::string& wavSavePath,
                              ConversionCompletion completion);

  platform::media::AudioRecorder* recorder() const { return recorder_.get(); }
  // True while the current recorder is recording (not one that is still being written).
  bool isRecordingNow() const;
  platform::media::AudioPlayer* player() const { return player_.get(); }
  std::shared_ptr<NoxRecordManagerDelegate> playDelegate() const { return playDelegate_.lock(); }
  void setPlayDelegate(std::weak_ptr<NoxRecordManagerDelegate> d) { playDelegate_ = std::move(d); }

  // Tests: no recorder, no player, no delegate.
  void resetForTesting();

 private:
  NoxRecordManager() = default;
  void showPermissionAlert();
  void recorderFinished(std::shared_ptr<platform::media::AudioRecorder> recorder, bool success,
                        StopCompletion completion);
  void play(platform::media::MediaExpected<std::unique_ptr<platform::media::AudioPlayer>> made);
  void play(std::shared_ptr<platform::media::AudioPlayer> player);
  template <class T>
  static void dropLater(std::shared_ptr<T> object);

  platform::TimePoint startDate_{};
  platform::TimePoint endDate_{};
  std::weak_ptr<NoxRecordManagerDelegate> playDelegate_;
  std::shared_ptr<platform::media::AudioRecorder> recorder_;
  // Stopped recorders whose files are still being finished.
  std::vector<std::shared_ptr<platform::media::AudioRecorder>> stopping_;
  std::shared_ptr<platform::media::AudioPlayer> player_;
  std::optional<NoxRecordSetting> recordSetting_;
  int microPhoneStatus_ = 3;
  std::uint64_t generation_ = 0;
};

}  // namespace ovra
