// Exports a video (or a part of it) into a new MP4 file under a preset: streams are copied when
// the codecs, size and range allow it, else decoded and encoded again as H.264 + AAC. The output
// must not exist (the export fails and the file is kept), is written under a temporary name and
// appears only when complete. The completion runs exactly once, on the main queue.
//
//   VideoExporter exporter(MediaSource::file(recording), kExportPresetHighestQuality);
//   exporter.setOutputPath(target);
//   exporter.setShouldOptimizeForNetworkUse(true);
//   exporter.setTimeRange({0, std::min(90.0, duration)});
//   exporter.exportAsynchronously([](const ExportResult& r) { ... });   // main queue
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/MediaError.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"

namespace ovra::platform::media {

inline constexpr const char* kExportPresetHighestQuality = "HighestQuality";
inline constexpr const char* kExportPresetMediumQuality = "MediumQuality";
inline constexpr const char* kExportPresetLowQuality = "LowQuality";
inline constexpr const char* kExportPreset640x480 = "640x480";
inline constexpr const char* kExportPreset1280x720 = "1280x720";
inline constexpr const char* kExportPresetPassthrough = "Passthrough";

enum class ExportStatus { Unknown, Exporting, Completed, Failed, Cancelled };

struct ExportResult {
  ExportStatus status = ExportStatus::Unknown;
  MediaError error;        // kind None when completed
  std::string outputPath;  // the file written (empty unless completed)
  double duration = 0;     // seconds exported
  bool remuxed = false;    // streams copied rather than encoded again
};

// A part of the source's timeline, in seconds; a negative duration means up to the end.
struct TimeRange {
  double start = 0;
  double duration = -1;
};

class VideoExporter {
 public:
  // The presets that can export asset, most faithful first; empty when none can (no track
  // that can be decoded).
  static std::vector<std::string> exportPresetsCompatibleWith(const MediaAsset& asset);

  VideoExporter(MediaSource source, std::string preset);
  ~VideoExporter();
  VideoExporter(const VideoExporter&) = delete;
  VideoExporter& operator=(const VideoExporter&) = delete;

  void setOutputPath(std::string path) { outputPath_ = std::move(path); }
  const std::string& outputPath() const { return outputPath_; }
  void setTimeRange(TimeRange range) { range_ = range; }
  // Movie header before the media data.
  void setShouldOptimizeForNetworkUse(bool on) { optimizeForNetworkUse_ = on; }
  const std::string& preset() const { return preset_; }

  // Starts the export on a worker. A second call completes at once with a failure.
  void exportAsynchronously(std::function<void(const ExportResult&)> completion);
  // Stops a running export; its completion reports Cancelled and no file is left.
  void cancelExport();
  ExportStatus status() const;
  // 0..1, updated while exporting.
  double progress() const;

  // State shared with the running export (internal).
  struct Job;

 private:
  MediaSource source_;
  std::string preset_;
  std::string outputPath_;
  TimeRange range_;
  bool optimizeForNetworkUse_ = false;
  std::shared_ptr<Job> job_;
};

}  // namespace ovra::platform::media
