// The in-board short video: a small camera capture with a live preview in the caller's
// view, recorded under Caches "Chat/Video", then converted and compressed into a
// network-optimised MP4 named by a new message id; the raw recording is deleted and the
// result handed back on the main queue. Every stop ends with one hand-back of its own: the
// video, or no path and the text that says why (no camera, nothing recorded, a failed
// conversion), so the panel that asked can come back. One video at a time: a recording does
// not start while the last one is still being finished. Nothing here waits on the main
// queue: each export step starts the next from its completion. One per process; main queue
// only. The path operations of "Chat/Video" are NoxMediaPaths', answered here too.
//
//   auto& video = NoxVideoManager::shareManager();
//   video.setVideoPreviewLayer(*board);
//   video.startRecordingVideoWithFileName(kit::stringext::currentName());
//   video.stopRecordingVideo([](const std::string& mp4, const std::string& error) { ... });
#pragma once

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/media/capture/CapturePreviewView.h"  // previewView() reads a QPointer of it

namespace ovra::platform {
class View;
namespace media {
class CaptureMovieFileOutput;
class CaptureSession;
class VideoExporter;
}  // namespace media
}  // namespace ovra::platform

namespace ovra {

class NoxVideoManager {
 public:
  static constexpr const char* kCompressFailedText = "视频暂时无法加载，请在相册中加载后上传";
  static constexpr const char* kNoCameraText = "无法使用相机";
  static constexpr const char* kRecordFailedText = "视频录制失败，请重试";

  // The finished video's path; or "" and error, the text to show the visitor.
  using Finished = std::function<void(const std::string& path, const std::string& error)>;
  using Compressed = std::function<void(const std::string& path, double megabytes)>;
  using Failed = std::function<void(const std::string& error)>;
  using Converted = std::function<void(const std::optional<std::string>& path)>;

  static NoxVideoManager& shareManager();

  // Builds and starts the capture, its preview filling view (aspect fill, clipped).
  void setVideoPreviewLayer(platform::View& view);
  // Ignored while the last recording is still stopping or being converted.
  void startRecordingVideoWithFileName(const std::string& name);
  // Kept by the recording it stops until that recording's chain ends, then called once on
  // the main queue; at once (posted) with the reason when nothing records, also while an
  // earlier stop's recording is still stopping or being converted (its video stays its own).
  void stopRecordingVideo(Finished finished);
  void cancelRecordingVideoWithFileName(const std::string& name);
  // Stops the session (inputs and outputs stay).
  void exit();
  bool canRecordViedo() const;

  // The end of a recording (the movie output's report): size check, conversion,
  // compression, hand-back, raw file removed; a step that fails hands back its reason.
  void didFinishRecordingToOutputFile(const std::string& path);
  // Exports path onto path with the extension "mp4" (refused when that exists, which only
  // logs); nullopt when the highest-quality preset cannot export it.
  void convertMp4(const std::string& path, Converted converted);
  // Exports path to "Chat/Video"/<new message id>".mp4"; returns that path ("" when the
  // folder cannot be made). finished gets it with its size once complete. A failure goes to
  // failed with kCompressFailedText, or without failed shows that text in the HUD.
  std::string compressVideo(const std::string& path, Compressed finished, Failed failed = {});

  // The video folder's paths (those of NoxMediaPaths): Caches "Chat/Video"/<name>.mp4 with
  // the folder made when missing ("" when it cannot be), the same under another folder of
  // Caches, the place of a path's or URL's video, of a received video, the writer of a
  // downloaded video and a file's size in megabytes.
  static std::string videoPathWithFileName(std::string_view name);
  static std::string videoPathWithFileName(std::string_view name, std::string_view fileDir);
  static std::string videoPathForMP4(std::string_view pathOrUrl);
  static std::string receiveVideoPathWithFileKey(std::string_view fileKey);
  static std::string WriteDataToFile(std::string_view name, std::string_view data);
  static double getFileSize(std::string_view path);

  platform::media::CaptureSession& session();
  platform::media::CaptureMovieFileOutput& captureMovieOutput();
  platform::media::CapturePreviewView* previewView() const { return preview_.data(); }

  // Tests: session and output dropped, no kept block, no exports running.
  void resetForTesting();

 private:
  NoxVideoManager();
  void runExport(std::shared_ptr<platform::media::VideoExporter> exporter,
                 std::function<void(bool completed, bool failed)> done);
  // Hands a block, if any, its result; posted to the main queue.
  void handBack(Finished finished, const std::string& path, const std::string& error);

  Finished finished_;  // the stop's block while its recording stops
  bool stopping_ = false;
  int chains_ = 0;  // recordings being converted and compressed
  bool hasCamera_ = false;
  QPointer<platform::media::CapturePreviewView> preview_;
  std::unique_ptr<platform::media::CaptureSession> session_;
  std::shared_ptr<platform::media::CaptureMovieFileOutput> captureMovieOutput_;
  std::vector<std::shared_ptr<platform::media::VideoExporter>> exports_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace ovra
