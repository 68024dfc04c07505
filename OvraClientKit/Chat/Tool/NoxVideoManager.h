// The in-board short video: a small camera capture with a live preview in the caller's
// view, recorded under Caches "Chat/Video", then converted and compressed into a
// network-optimised MP4 named by a new message id; the raw recording is deleted and the
// result handed back on the main queue. Nothing here waits on the main queue: each export
// step starts the next from its completion. One per process; main queue only.
// The path operations of "Chat/Video" are NoxMediaPaths'.
//
//   auto& video = NoxVideoManager::shareManager();
//   video.setVideoPreviewLayer(*board);
//   video.startRecordingVideoWithFileName(kit::stringext::currentName());
//   video.stopRecordingVideo([](const std::string& mp4) { ... });
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ovra::platform {
class View;
namespace media {
class CaptureMovieFileOutput;
class CapturePreviewView;
class CaptureSession;
class VideoExporter;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class NoxVideoManager {
 public:
  static constexpr const char* kCompressFailedText = "视频暂时无法加载，请在相册中加载后上传";

  using Finished = std::function<void(const std::string& path)>;
  using Compressed = std::function<void(const std::string& path, double megabytes)>;
  using Converted = std::function<void(const std::optional<std::string>& path)>;

  static NoxVideoManager& shareManager();

  // Builds and starts the capture, its preview filling view (aspect fill, clipped).
  void setVideoPreviewLayer(platform::View& view);
  void startRecordingVideoWithFileName(const std::string& name);
  // Kept until the compressed file is ready (a second stop replaces it).
  void stopRecordingVideo(Finished finished);
  void cancelRecordingVideoWithFileName(const std::string& name);
  // Stops the session (inputs and outputs stay).
  void exit();
  bool canRecordViedo() const;

  // The end of a recording (the movie output's report): size check, conversion,
  // compression, hand-back, raw file removed.
  void didFinishRecordingToOutputFile(const std::string& path);
  // Exports path onto path with the extension "mp4" (refused when that exists, which only
  // logs); nullopt when the highest-quality preset cannot export it.
  void convertMp4(const std::string& path, Converted converted);
  // Exports path to "Chat/Video"/<new message id>".mp4"; returns that path ("" when the
  // folder cannot be made). finished gets it with its size once complete; a failure shows
  // the text HUD.
  std::string compressVideo(const std::string& path, Compressed finished);

  platform::media::CaptureSession& session();
  platform::media::CaptureMovieFileOutput& captureMovieOutput();
  platform::media::CapturePreviewView* previewView() const { return preview_.data(); }

  // Tests: session and output dropped, no kept block, no exports running.
  void resetForTesting();

 private:
  NoxVideoManager();
  void runExport(std::shared_ptr<platform::media::VideoExporter> exporter,
                 std::function<void(bool completed, bool failed)> done);

  Finished finished_;
  QPointer<platform::media::CapturePreviewView> preview_;
  std::unique_ptr<platform::media::CaptureSession> session_;
  std::shared_ptr<platform::media::CaptureMovieFileOutput> captureMovieOutput_;
  std::vector<std::shared_ptr<platform::media::VideoExporter>> exports_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra
