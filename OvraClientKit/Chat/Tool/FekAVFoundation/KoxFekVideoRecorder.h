// The camera screen's recording into a file: the settings of a recording made on this screen,
// and the writer the capture outputs feed. The outputs deliver where they run, so the writer is
// replaced and cleared under one lock. Owned by the camera screen.
//
//   recorder.begin(path, KoxFekVideoRecorder::settingsFor(screen, scale, turn, hasAudio));
//   if (!recorder.appendVideo(frame)) stop();
//   recorder.finish([] { /* the file is complete */ });
#pragma once

#include <QSizeF>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/media/video/VideoWriterSettings.h"

namespace ovra::platform::media {
class VideoWriter;
struct AudioChunk;
struct VideoFrame;
}  // namespace ovra::platform::media

namespace ovra {

class KoxFekVideoRecorder {
 public:
  KoxFekVideoRecorder();
  // A recording still being written is cancelled.
  ~KoxFekVideoRecorder();
  KoxFekVideoRecorder(const KoxFekVideoRecorder&) = delete;
  KoxFekVideoRecorder& operator=(const KoxFekVideoRecorder&) = delete;

  // A recording of a screen of that size (points) and scale, turned by degrees clockwise.
  static platform::media::VideoWriterSettings settingsFor(QSizeF screen, double scale, int degrees,
                                                          bool hasAudio);

  // A writer for a new file at path; without one (logged) the pictures that come are dropped.
  void begin(const std::string& path, const platform::media::VideoWriterSettings& settings);
  // Appends a picture, starting the file at the first; false when the writer failed.
  bool appendVideo(const platform::media::VideoFrame& frame);
  void appendAudio(const platform::media::AudioChunk& chunk);
  // Takes the writer away; done runs when its file is complete, at once when none is writing.
  void finish(std::function<void()> done);

 private:
  std::mutex lock_;
  std::shared_ptr<platform::media::VideoWriter> writer_;
  bool canWrite_ = false;
};

}  // namespace ovra
