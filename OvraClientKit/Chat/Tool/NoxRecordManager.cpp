/*
 * Records one voice at a time to a WAV with an AMR copy, and plays one voice at a time. A start
 * checks the permission, builds recorder_ and notes the time. A stop refuses a take that is too
 * short, or moves the recorder to stopping_ until its file is written; then the AMR copy is made
 * and the caller gets the WAV path. Callbacks may come late, so recorder handlers are matched by
 * generation_ or by their entry in stopping_, player handlers by the player's address.
 */
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"

#include <QGuiApplication>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManagerDelegate.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/AudioInput.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/media/audio/AudioRecorder.h"
#include "platform/media/audio/AudioSession.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/ui/AlertController.h"

namespace ovra {

namespace {

namespace media = platform::media;
namespace fs = std::filesystem;

// The localised text lands in domain, so it varies with the language; callers tell errors apart by
// code.
NoxRecordError errorWithKey(std::string_view key, std::int64_t code) {
  return NoxRecordError{platform::localizedString(key), code};
}

// Only the last suffix is swapped: "a.b.wav" gives "a.b.amr".
fs::path amrBeside(const fs::path& wav) {
  fs::path amr = wav;
  amr.replace_extension("amr");
  return amr;
}

}  // namespace

NoxRecordManager& NoxRecordManager::shareManager() {
  // Never deleted, so the raw `this` that the recorder and player handlers capture stays valid
  // until exit.
  static NoxRecordManager* manager = new NoxRecordManager();  // lives for the process
  return *manager;
}

void NoxRecordManager::resetForTesting() {
  cancelCurrentRecording();
  // Handlers go first, so a recorder still writing its file can no longer reach its completion.
  for (auto& recorder : stopping_) recorder->setFinishedHandler({});
  for (auto& recorder : stopping_) dropLater(std::move(recorder));
  stopping_.clear();
  stopPlayRecorder();
  playDelegate_.reset();
  microPhoneStatus_ = 3;
}

// An object may be dropped from inside its own handler: it goes once that handler returned.
template <class T>
void NoxRecordManager::dropLater(std::shared_ptr<T> object) {
  // The posted task holds a reference, so the object lives at least until the queue has run it.
  if (object) platform::MainQueue::current().post([object] {});
}

// --- Permission -------------------------------------------------------------------------------

bool NoxRecordManager::canRecord() {
  // Read afresh on each call. 1 and 2 refuse, 0 asks and refuses this time, anything else lets the
  // recording go on.
  microPhoneStatus_ =
      static_cast<int>(media::MediaAuthorization::shared().status(media::MediaType::Audio));
  if (microPhoneStatus_ == 1 || microPhoneStatus_ == 2) return false;
  if (microPhoneStatus_ == 0) {
    requestMicroPhoneAuth();
    return false;
  }
  return true;
}

// The answer only reaches the log; the next canRecord reads the new status. Returning false means
// "not yet".
bool NoxRecordManager::requestMicroPhoneAuth() {
  media::MediaAuthorization::shared().request(media::MediaType::Audio, [](bool granted) {
    KIT_DEBUG("microphone access ", granted ? "granted" : "refused");
  });
  return false;
}

void NoxRecordManager::showPermissionAlert() {
  QString app =
      QString::fromStdString(platform::ResourceBundle::main().infoString("CFBundleDisplayName"));
  // A desktop host often ships no Info dictionary: its display name then comes from Qt.
  if (kitUtils::isBlankString(app.toStdString())) app = QGuiApplication::applicationDisplayName();
  const QString title =
      QStringLiteral("无法录制声音 请在iPhone的“设置>%1”中打开麦克风权限").arg(app);
  auto alert = platform::AlertController::make(title, QString(), platform::AlertStyle::Alert);
  alert->addAction({QStringLiteral("取消"), platform::AlertActionStyle::Cancel, {}});
  // A desktop has no settings page of the app to open.
  alert->addAction({QStringLiteral("前往设置"), platform::AlertActionStyle::Default,
                    [] { kitUtils::traceLog("microphone settings are the system's own"); }});
  // With no front controller no alert appears, yet the caller still gets kNoPermissionCode.
  platform::ViewController* front = kitUtils::Vog_GetController();
  if (front) front->presentViewController(alert, true);
}

// --- Recording --------------------------------------------------------------------------------

void NoxRecordManager::startRecordingWithFileName(const std::string& name,
                                                  StartCompletion completion) {
  if (!canRecord()) {
    // Status 0 means the system question has just been asked, so this press ends without an alert
    // and without calling completion.
    if (microPhoneStatus_ != 0) {
      showPermissionAlert();
      if (completion) completion(errorWithKey("error", kNoPermissionCode));
    }
    return;
  }
  if (recorder_) {
    // A second start ends the running one; nobody hears of either.
    cancelCurrentRecording();
    return;
  }
  if (auto status =
          media::AudioSession::shared().setCategory(media::AudioSession::Category::PlayAndRecord);
      !status.ok()) {
    // A refused category is only logged; the recording is still tried.
    KIT_DEBUG("audio session: ", status.error().message);
  }
  const std::string path = NoxMediaPaths::recorderPathWithFileName(name);
  // One failure exit for an empty path, a recorder that cannot be made and one that will not
  // start: all report kRecorderFailedCode and leave recorder_ empty, so the next press starts
  // afresh instead of counting as a second start.
  auto failed = [&] {
    recorder_.reset();
    if (completion) completion(errorWithKey("error.initRecorderFail", kRecorderFailedCode));
  };
  if (path.empty()) return failed();
  // The recorder writes 16-bit linear PCM, as the settings say.
  const NoxRecordSetting& setting = recordSetting();
  auto made = media::AudioRecorder::create(
      path, media::AudioFormat{static_cast<int>(setting.sampleRate), setting.numberOfChannels});
  if (!made.ok()) return failed();
  recorder_ = std::shared_ptr<media::AudioRecorder>(std::move(*made));
  recorder_->setMeteringEnabled(true);
  // The handler keeps this number. Cancel and stop both raise generation_, so a finish from an
  // earlier recording no longer matches and cannot take the recorder that is current by then.
  const std::uint64_t generation = ++generation_;
  // Ends on its own only when the input fails; nobody is waiting for a path then.
  recorder_->setFinishedHandler([this, generation](bool success) {
    if (generation == generation_) recorderFinished(std::move(recorder_), success, {});
  });
  if (!recorder_->record().ok()) return failed();
  // Taken after record() succeeded, so setup time does not count towards the minimum length.
  startDate_ = platform::MainQueue::current().now();
  if (completion) completion(std::nullopt);
}

const NoxRecordSetting& NoxRecordManager::recordSetting() {
  if (!recordSetting_) recordSetting_ = NoxRecordSetting{};
  return *recordSetting_;
}

std::string NoxRecordManager::recorderMainPath() { return NoxMediaPaths::recorderMainPath(); }

std::string NoxRecordManager::recorderPathWithFileName(std::string_view name) {
  return NoxMediaPaths::recorderPathWithFileName(name);
}

std::string NoxRecordManager::receiveVoicePathWithFileKey(std::string_view fileKey) {
  return NoxMediaPaths::receiveVoicePathWithFileKey(fileKey);
}

bool NoxRecordManager::isRecordingNow() const { return recorder_ && recorder_->isRecording(); }

void NoxRecordManager::stopRecordingWithCompletion(StopCompletion completion) {
  endDate_ = platform::MainQueue::current().now();
  // Without a running recording completion is never called, so a caller must not wait for it.
  if (!recorder_ || !recorder_->isRecording()) return;
  const std::chrono::duration<double> length = endDate_ - startDate_;
  // A take of 0.4 s gives "shortRecord" and no AMR copy; one of exactly 1.0 s is kept.
  if (recordMinDuration() > length.count()) {
    if (completion) completion(std::string(kShortRecord));
    recorder_->stop();
    cancelCurrentRecording();
    return;
  }
  // Its file is written on a worker. Set aside meanwhile, so a press that starts the next
  // recording before it has finished neither cancels it nor hands it the new file.
  std::shared_ptr<media::AudioRecorder> recorder = std::move(recorder_);
  ++generation_;
  stopping_.push_back(recorder);
  // Replaces the handler set at the start. It captures the bare pointer, as a shared one would
  // make the recorder own itself through its handler; stopping_ is the owner meanwhile.
  recorder->setFinishedHandler(
      [this, stopped = recorder.get(), completion = std::move(completion)](bool success) mutable {
        auto it = std::find_if(stopping_.begin(), stopping_.end(),
                               [stopped](const auto& r) { return r.get() == stopped; });
        // No entry means resetForTesting emptied the list or this finish was already handled.
        if (it == stopping_.end()) return;
        std::shared_ptr<media::AudioRecorder> done = std::move(*it);
        stopping_.erase(it);
        recorderFinished(std::move(done), success, std::move(completion));
      });
  // Comes last: the list entry and the handler must be in place before the recorder can report its
  // finish.
  recorder->stop();
}

void NoxRecordManager::recorderFinished(std::shared_ptr<media::AudioRecorder> recorder,
                                        bool success, StopCompletion completion) {
  // The path is read before the recorder is moved away on the next line.
  const fs::path wav = recorder ? recorder->url() : fs::path();
  dropLater(std::move(recorder));
  if (wav.empty()) return;
  // The AMR copy is made whatever the outcome; the caller hears once it is there.
  ConvertWavToAmr(wav.string(), amrBeside(wav).string(),
                  [completion = std::move(completion), wav, success](bool) {
                    // The conversion's own result is ignored: success is the recorder's, so a
                    // failed AMR copy still gives the WAV path.
                    if (!completion) return;
                    completion(success ? std::optional<std::string>(wav.string()) : std::nullopt);
                  });
}

void NoxRecordManager::cancelCurrentRecording() {
  ++generation_;  // the running recorder's finish is nobody's business now
  if (recorder_) {
    // Cleared before stop(), so stopping cannot report a finish. Recorders in stopping_ are left
    // alone and still answer their callers.
    recorder_->setFinishedHandler({});
    if (recorder_->isRecording()) recorder_->stop();
  }
  dropLater(std::move(recorder_));
  recorder_.reset();
}

void NoxRecordManager::removeCurrentRecordFile(const std::string& name) {
  cancelCurrentRecording();
  const std::string path = NoxMediaPaths::recorderPathWithFileName(name);
  if (path.empty()) return;
  std::error_code ec;
  // symlink_status does not follow links, so a link or folder of that name stays. A missing file
  // or a failed removal passes silently.
  if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::remove(path, ec);
}

// --- Conversions ------------------------------------------------------------------------------

void NoxRecordManager::ConvertWavToAmr(const std::string& wavPath, const std::string& amrSavePath,
                                       ConversionCompletion completion) {
  media::AmrCodec::convertWavToAmrAsync(wavPath, amrSavePath,
                                        [completion = std::move(completion)](media::MediaStatus s) {
                                          if (!s.ok()) KIT_DEBUG("wav to amr: ", s.error().message);
                                          if (completion) completion(s.ok());
                                        });
}

void NoxRecordManager::ConvertAmrToWav(const std::string& amrPath, const std::string& wavSavePath,
                                       ConversionCompletion completion) {
  media::AmrCodec::convertAmrToWavAsync(amrPath, wavSavePath,
                                        [completion = std::move(completion)](media::MediaStatus s) {
                                          if (!s.ok()) KIT_DEBUG("amr to wav: ", s.error().message);
                                          if (completion) completion(s.ok());
                                        });
}

// --- Playback ---------------------------------------------------------------------------------

void NoxRecordManager::startPlayRecorder(const std::string& path) {
  play(media::AudioPlayer::fromFile(path));
}

void NoxRecordManager::startPlayRecorderWithData(std::string_view data) {
  play(media::AudioPlayer::fromData(data));
}

void NoxRecordManager::play(media::MediaExpected<std::unique_ptr<media::AudioPlayer>> made) {
  if (!made.ok()) {
    kitUtils::consoleLog("player: " + made.error().message);
    // The voice playing before is ended even though the new one could not be opened.
    stopPlayRecorder();
    if (auto d = playDelegate_.lock()) d->voiceDidPlayFailed(made.error().message);
    return;
  }
  kitUtils::consoleLog("player: ready");
  play(std::shared_ptr<media::AudioPlayer>(std::move(*made)));
}

void NoxRecordManager::play(std::shared_ptr<media::AudioPlayer> player) {
  (void)media::AudioSession::shared().setCategory(media::AudioSession::Category::Playback);
  // The replaced voice ends without a word to the delegate, which hears only of failures and
  // natural ends.
  stopPlayRecorder();
  player_ = std::move(player);
  media::AudioPlayer* raw = player_.get();
  // A voice that cannot be played must not leave its row animating.
  player_->setErrorHandler([this, raw](const media::MediaError& error) {
    // A late callback from a player already replaced or stopped is ignored.
    if (player_.get() != raw) return;
    player_->stop();
    dropLater(std::move(player_));
    player_.reset();
    if (auto d = playDelegate_.lock()) d->voiceDidPlayFailed(error.message);
  });
  player_->setNumberOfLoops(0);
  player_->prepareToPlay();
  // prepareToPlay may report an error at once; the handler above then empties player_, and going
  // on would use a null pointer.
  if (player_.get() != raw) return;
  player_->setFinishedHandler([this, raw](bool) {
    if (player_.get() != raw) return;
    player_->stop();
    dropLater(std::move(player_));
    player_.reset();
    // Told last, with player_ already empty, so the delegate can start the next voice from inside
    // this call.
    if (auto d = playDelegate_.lock()) d->voiceDidPlayFinished();
  });
  player_->play();
}

void NoxRecordManager::stopPlayRecorder(const std::string&) {
  if (!player_) return;
  player_->stop();
  dropLater(std::move(player_));
  player_.reset();
}

void NoxRecordManager::pause() {
  if (player_) player_->pause();
}

std::uint64_t NoxRecordManager::durationWithVideo(const std::string& pathOrUrl) {
  const std::int64_t ms = media::MediaAsset::durationMs(pathOrUrl);
  // Negative results become 0 too; cast directly, -1 would turn into 18446744073709551615.
  return ms > 0 ? static_cast<std::uint64_t>(ms) : 0;
}

}  // namespace ovra
