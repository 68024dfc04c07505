/*
 * Records a camera clip to a file, then runs it through two exports in turn and hands the last
 * one's path to whoever stopped the recording. The movie output's completion starts the chain,
 * convertMp4 leads to compressVideo, and both probe the file first and share runExport. Control
 * moves by callbacks, so stopping_ and chains_ together tell whether an earlier video is still in
 * work and a new recording must wait. The callbacks hold a weak copy of alive_ and do nothing once
 * it has expired. The preview has to be set up before a recording can start, since that creates
 * the output.
 */
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/capture/CaptureDevice.h"
#include "platform/media/capture/CaptureDeviceInput.h"
#include "platform/media/capture/CaptureMovieFileOutput.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/capture/CaptureSession.h"
#include "platform/media/device/MediaAuthorization.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoExporter.h"

namespace ovra {

namespace {

namespace media = platform::media;
namespace fs = std::filesystem;

// Both export steps ask this before they make an exporter. A failed probe and a file the preset
// cannot handle give the same false, so callers cannot tell them apart.
bool highestQualityFits(const media::MediaExpected<media::MediaAsset>& asset) {
  if (!asset.ok()) return false;
  const std::vector<std::string> presets =
      media::VideoExporter::exportPresetsCompatibleWith(*asset);
  return std::find(presets.begin(), presets.end(), media::kExportPresetHighestQuality) !=
         presets.end();
}

}  // namespace

NoxVideoManager& NoxVideoManager::shareManager() {
  static NoxVideoManager* manager = new NoxVideoManager();  // lives for the process
  return *manager;
}

NoxVideoManager::NoxVideoManager() = default;

void NoxVideoManager::resetForTesting() {
  for (const auto& exporter : exports_) exporter->cancelExport();
  exports_.clear();
  finished_ = {};
  stopping_ = false;
  chains_ = 0;
  hasCamera_ = false;
  // The preview was given the session's plain address, so it lets go before session_ is destroyed
  // below.
  if (preview_) preview_->setSession(nullptr);
  if (session_) session_->stopRunning();
  captureMovieOutput_.reset();
  session_.reset();
  *alive_ = false;
  // Replacing the token drops its one strong reference. Weak copies taken earlier expire, and
  // callbacks still on their way return without touching the fresh state.
  alive_ = std::make_shared<bool>(true);
}

std::string NoxVideoManager::videoPathWithFileName(std::string_view name) {
  return NoxMediaPaths::videoPathWithFileName(name);
}

std::string NoxVideoManager::videoPathWithFileName(std::string_view name,
                                                   std::string_view fileDir) {
  return NoxMediaPaths::videoPathWithFileName(name, fileDir);
}

std::string NoxVideoManager::videoPathForMP4(std::string_view pathOrUrl) {
  return NoxMediaPaths::videoPathForMP4(pathOrUrl);
}

std::string NoxVideoManager::receiveVideoPathWithFileKey(std::string_view fileKey) {
  return NoxMediaPaths::receiveVideoPathWithFileKey(fileKey);
}

std::string NoxVideoManager::WriteDataToFile(std::string_view name, std::string_view data) {
  return NoxMediaPaths::WriteDataToFile(name, data);
}

double NoxVideoManager::getFileSize(std::string_view path) {
  return NoxMediaPaths::getFileSize(path);
}

media::CaptureSession& NoxVideoManager::session() {
  if (!session_) session_ = std::make_unique<media::CaptureSession>();
  return *session_;
}

// Made on first use and kept. startRecordingVideoWithFileName and stopRecordingVideo read the
// member itself instead, so for them a null output means that no capture was ever set up.
media::CaptureMovieFileOutput& NoxVideoManager::captureMovieOutput() {
  if (!captureMovieOutput_) captureMovieOutput_ = std::make_shared<media::CaptureMovieFileOutput>();
  return *captureMovieOutput_;
}

// Any status other than Restricted and Denied counts as yes. This only reads the status and does
// not ask the user for access.
bool NoxVideoManager::canRecordViedo() const {
  const auto status = media::MediaAuthorization::shared().status(media::MediaType::Video);
  return status != media::AuthorizationStatus::Restricted &&
         status != media::AuthorizationStatus::Denied;
}

void NoxVideoManager::setVideoPreviewLayer(platform::View& view) {
  media::CaptureSession& capture = session();
  auto camera =
      media::CaptureDeviceInput::make(media::CaptureDevice::defaultDevice(media::MediaType::Video));
  // Without a camera nothing is put into the view and hasCamera_ is left as it was; a later stop
  // reads that flag to choose its error text.
  if (!camera.ok()) {
    KIT_DEBUG("no camera: ", camera.error().message);
    return;
  }
  hasCamera_ = true;
  auto microphone =
      media::CaptureDeviceInput::make(media::CaptureDevice::defaultDevice(media::MediaType::Audio));
  capture.setSessionPreset(media::CaptureSessionPreset::Preset640x480);
  // The session outlives a single preview, so a repeated call can meet inputs and an output from
  // before. The can-add checks decide what still joins.
  if (capture.canAddInput(*camera)) capture.addInput(*camera);
  // The microphone is optional: when it cannot be opened the capture goes on without that input.
  if (microphone.ok() && capture.canAddInput(*microphone)) capture.addInput(*microphone);
  // Called for its side effect: it fills captureMovieOutput_, which the next line passes on as a
  // shared pointer.
  captureMovieOutput();
  if (capture.canAddOutput(captureMovieOutput_)) capture.addOutput(captureMovieOutput_);

  // An earlier preview is cut off from the session before the new one takes it over.
  if (preview_) preview_->setSession(nullptr);
  auto preview = std::make_unique<media::CapturePreviewView>(view.bounds());
  preview->setVideoGravity(media::VideoGravity::ResizeAspectFill);
  preview->setSession(&capture);
  view.setClipsToBounds(true);
  view.layoutIfNeeded();
  preview_ = view.addSubview(std::move(preview));
  capture.startRunning();
}

void NoxVideoManager::startRecordingVideoWithFileName(const std::string& name) {
  // No output yet means setVideoPreviewLayer has not got as far as a camera; the request is
  // dropped without a word to the caller.
  if (!captureMovieOutput_) return;
  // One video at a time: while the last one is stopping or being converted a new recording
  // would take its place.
  if (captureMovieOutput_->isRecording() || stopping_ || chains_ > 0) {
    KIT_DEBUG("the last video is not finished; no new recording");
    return;
  }
  media::CaptureConnection* connection = captureMovieOutput_->connection(media::MediaType::Video);
  if (!connection) return;
  // The orientation is copied from the preview before recording starts, so the file is turned the
  // way the visitor saw the picture.
  if (preview_) connection->setVideoOrientation(preview_->connection().videoOrientation());
  const std::string path = NoxMediaPaths::videoPathWithFileName(name);
  if (path.empty()) return;
  std::weak_ptr<bool> alive = alive_;
  captureMovieOutput_->startRecording(
      path, [this, alive](const std::string& file, media::MediaStatus status) {
        // The completion may come after a reset. The token is tested before any member is used.
        if (alive.expired()) return;
        if (!status.ok()) KIT_DEBUG("recording ended: ", status.error().message);
        // Runs for a failed status too: the size of the file, not the status, decides whether
        // there is a video to go on with.
        didFinishRecordingToOutputFile(file);
      });
}

void NoxVideoManager::stopRecordingVideo(Finished finished) {
  // The recording's own stop: its end and its video go to this block.
  if (captureMovieOutput_ && captureMovieOutput_->isRecording() && !stopping_) {
    // Flag and block are stored before the output is told to stop, because the recording's
    // completion takes both. Set afterwards, they could miss a completion that comes at once and
    // block later recordings.
    stopping_ = true;
    finished_ = std::move(finished);
    captureMovieOutput_->stopRecording();
    return;
  }
  // Nothing records (no camera, the recording never started, or it is stopping or converted
  // for an earlier stop): this stop ends at once with its reason and takes nobody's video.
  handBack(std::move(finished), {}, hasCamera_ ? kRecordFailedText : kNoCameraText);
}

// Posting keeps the block from running inside the caller's own call, even when the outcome is
// already known. An empty block is dropped here, so callers need not check, and the token is
// tested again when the post runs.
void NoxVideoManager::handBack(Finished finished, const std::string& path,
                               const std::string& error) {
  if (!finished) return;
  std::weak_ptr<bool> alive = alive_;
  platform::MainQueue::current().post([alive, finished = std::move(finished), path, error] {
    if (!alive.expired()) finished(path, error);
  });
}

void NoxVideoManager::cancelRecordingVideoWithFileName(const std::string& name) {
  NoxMediaPaths::cancelRecordingVideoWithFileName(name);
}

void NoxVideoManager::exit() {
  if (session_) session_->stopRunning();
}

// Moves the recording from "stopping" to "in conversion". With a stop pending, stopping_ goes from
// true to false and chains_ from 0 to 1; when end runs, chains_ is 0 again and a new recording may
// start. A recording that ended without a stop has an empty block, yet its file is still
// converted.
void NoxVideoManager::didFinishRecordingToOutputFile(const std::string& path) {
  // This recording's chain owns the block of the stop that ended it, if any.
  auto finished = std::make_shared<Finished>(std::move(finished_));
  // A moved-from std::function holds an unspecified value, so it is emptied explicitly; otherwise
  // the next recording might find an old block.
  finished_ = {};
  stopping_ = false;
  // An empty recording ends before chains_ is raised, so there is no count to take back.
  if (NoxMediaPaths::getFileSize(path) == 0) {
    handBack(std::move(*finished), {}, kRecordFailedText);
    return;
  }
  ++chains_;
  std::weak_ptr<bool> alive = alive_;
  // Each step that ends the chain hands the block its outcome once.
  auto end = [this, alive, finished](const std::string& video, const std::string& error) {
    // The callbacks hold copies of end but share one block through the shared_ptr, so whichever
    // step ends the chain uses up the same block.
    if (alive.expired()) return;
    --chains_;
    handBack(std::move(*finished), video, error);
    *finished = {};
  };
  convertMp4(path, [this, alive, path, end](const std::optional<std::string>& converted) {
    if (alive.expired()) return;
    if (!converted) return end({}, kCompressFailedText);
    const std::string output = compressVideo(
        *converted,
        [path, end](const std::string& done, double) {
          // The raw file goes only after compression has succeeded, since converted may be this
          // very path. symlink_status does not follow links, so a link at path is left alone, and
          // errors in removing are ignored.
          end(done, {});
          std::error_code ec;
          if (fs::is_regular_file(fs::symlink_status(path, ec))) fs::remove(path, ec);
        },
        [end](const std::string& error) { end({}, error); });
    // An empty return means compressVideo gave up before it started a probe. Neither of its
    // callbacks will run, so the chain is ended here and only once.
    if (output.empty()) end({}, kRecordFailedText);
  });
}

void NoxVideoManager::runExport(std::shared_ptr<media::VideoExporter> exporter,
                                std::function<void(bool completed, bool failed)> done) {
  // The list keeps the exporter alive while it works; the caller's pointer may be gone by then.
  exports_.push_back(exporter);
  std::weak_ptr<bool> alive = alive_;
  // Used only to find the list entry again. Capturing the shared pointer would make the exporter's
  // own completion keep the exporter alive.
  media::VideoExporter* raw = exporter.get();
  exporter->exportAsynchronously(
      [this, alive, raw, done = std::move(done)](const media::ExportResult& result) {
        if (alive.expired()) return;
        switch (result.status) {
          case media::ExportStatus::Completed:
            KIT_DEBUG("completed.");
            break;
          case media::ExportStatus::Cancelled:
            KIT_DEBUG("cancelled.");
            break;
          case media::ExportStatus::Failed:
            KIT_DEBUG("failed, error:", result.error.message, ".");
            break;
          default:
            KIT_DEBUG("others.");
        }
        // The exporter goes once its completion has returned.
        auto it = std::find_if(exports_.begin(), exports_.end(),
                               [raw](const auto& e) { return e.get() == raw; });
        if (it != exports_.end()) {
          // The empty block carries the last reference to a later turn of the main queue, so the
          // exporter is not destroyed while its own completion is still on the stack.
          platform::MainQueue::current().post([keep = *it] {});
          exports_.erase(it);
        }
        done(result.status == media::ExportStatus::Completed,
             result.status == media::ExportStatus::Failed);
      });
}

void NoxVideoManager::convertMp4(const std::string& path, Converted converted) {
  std::weak_ptr<bool> alive = alive_;
  media::MediaAsset::probeAsync(
      media::MediaSource::file(path), [this, alive, path, converted = std::move(converted)](
                                          media::MediaExpected<media::MediaAsset> asset) {
        if (alive.expired()) return;
        if (!highestQualityFits(asset)) {
          if (converted) converted(std::nullopt);
          return;
        }
        fs::path target = path;
        // "clip.mov" becomes "clip.mp4" in the same folder, while "clip.mp4" stays as it is and
        // names its own source.
        target.replace_extension("mp4");
        auto exporter = std::make_shared<media::VideoExporter>(media::MediaSource::file(path),
                                                               media::kExportPresetHighestQuality);
        exporter->setOutputPath(target.string());
        exporter->setShouldOptimizeForNetworkUse(true);
        // The target is kept whatever the outcome: onto itself the export is refused and the
        // recording goes on as it is.
        runExport(exporter, [converted, target](bool, bool) {
          if (converted) converted(target.string());
        });
      });
}

// The returned path is only reserved: the file is not there until finished is called. A non-empty
// return therefore says nothing about success.
std::string NoxVideoManager::compressVideo(const std::string& path, Compressed finished,
                                           Failed failed) {
  const std::string output = NoxMediaPaths::videoPathWithFileName(kitUtils::getMsgUUID());
  if (output.empty()) return output;
  std::weak_ptr<bool> alive = alive_;
  media::MediaAsset::probeAsync(
      media::MediaSource::file(path),
      [this, alive, path, output, finished = std::move(finished),
       failed = std::move(failed)](media::MediaExpected<media::MediaAsset> asset) {
        if (alive.expired()) return;
        if (!highestQualityFits(asset)) {
          // Unexportable: only a caller waiting for the outcome hears of it.
          if (failed) failed(kCompressFailedText);
          return;
        }
        auto exporter = std::make_shared<media::VideoExporter>(media::MediaSource::file(path),
                                                               media::kExportPresetHighestQuality);
        exporter->setOutputPath(output);
        exporter->setShouldOptimizeForNetworkUse(true);
        runExport(exporter, [output, finished, failed](bool completed, bool exportFailed) {
          if (completed) {
            // The size is read from the finished export, not from the source.
            if (finished) finished(output, NoxMediaPaths::getFileSize(output));
          } else if (exportFailed && failed) {
            // The caller's block takes the place of the HUD text, so a failure is reported one way
            // or the other, not both.
            failed(kCompressFailedText);
          } else if (exportFailed) {
            kit::showerror::kox_showMBErrorView(kCompressFailedText);
          }
        });
      });
  return output;
}

}  // namespace ovra
