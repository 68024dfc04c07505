/*
 * Feeds camera frames and sound into one file writer. begin() installs the writer, the first
 * appendVideo() starts it and sets canWrite_, and finish() moves it out, so later appends find
 * none. lock_ guards writer_ and canWrite_, because the capture outputs may deliver on other
 * threads than the one that begins and finishes.
 */
#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekVideoRecorder.h"

#include <cmath>
#include <cstdint>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/video/VideoTypes.h"
#include "platform/media/video/VideoWriter.h"

namespace ovra {

namespace media = platform::media;

KoxFekVideoRecorder::KoxFekVideoRecorder() = default;

KoxFekVideoRecorder::~KoxFekVideoRecorder() {
  // A writer already taken by finish() is no longer in writer_, so its file is completed and not
  // cancelled here.
  std::lock_guard lock(lock_);
  if (writer_ && writer_->status() == media::VideoWriter::Status::Writing) {
    writer_->cancelWriting();
  }
}

media::VideoWriterSettings KoxFekVideoRecorder::settingsFor(QSizeF screen, double scale,
                                                            int degrees, bool hasAudio) {
  const double w = screen.width();
  const double h = screen.height();
  media::VideoWriterSettings settings;
  const bool tallMode = std::lround(w * scale) == 1125 && std::lround(h * scale) == 2436;
  // The screen's height becomes the picture's width, as the frame lies on its side. A 320 x 568
  // screen gives 1136 x 640; 375 x 812 at scale 3 is 1125 x 2436 pixels, so the width is 2 * (812
  // - 146) = 1332 and the height 750.
  settings.width = static_cast<int>(2 * (tallMode ? h - 146 : h));
  settings.height = static_cast<int>(2 * w);
  settings.scalingMode = media::VideoGravity::ResizeAspectFill;
  // The area in points is cut to a whole number first: 375 x 812 is 304500, times 20 gives
  // 6090000.
  settings.averageBitRate =
      static_cast<std::int64_t>(static_cast<double>(static_cast<std::int64_t>(w * h)) * 20.0);
  settings.expectedFrameRate = 24;
  settings.maxKeyFrameInterval = 15;
  settings.profile = media::H264Profile::Main;
  settings.expectsMediaDataInRealTime = true;
  settings.hasAudio = hasAudio;
  settings.audioBitRatePerChannel = 28000;
  settings.audioChannels = 1;
  settings.audioSampleRate = 22050;
  settings.transform =
      degrees == 0 ? media::AffineTransform()
                   : media::AffineTransform::rotation(degrees, settings.width, settings.height);
  return settings;
}

void KoxFekVideoRecorder::begin(const std::string& path,
                                const media::VideoWriterSettings& settings) {
  // Created before the lock is taken, so frames being appended don't wait for the file to be set
  // up.
  auto writer = media::VideoWriter::create(path, settings);
  std::lock_guard lock(lock_);
  if (!writer.ok()) {
    kitUtils::customLogWithFunction("setUpWriter", __LINE__,
                                    "AssetWriter videoInput append Failed");
    writer_.reset();
  } else {
    writer_ = *writer;
  }
  // Makes the next picture start the new writer, and holds sound back until then.
  canWrite_ = false;
}

bool KoxFekVideoRecorder::appendVideo(const media::VideoFrame& frame) {
  std::lock_guard lock(lock_);
  // Having no writer is not a failure, so a caller that stops on false keeps going.
  if (!writer_) return true;
  if (!canWrite_) {
    if (!writer_->startWriting().ok()) return true;
    // The file's timeline begins at the first picture's own time.
    writer_->startSession(frame.time);
    canWrite_ = true;
  }
  // A busy writer costs this one frame, not the recording.
  if (!writer_->isReadyForMoreVideo()) return true;
  return writer_->appendVideo(frame.image, frame.time).ok() &&
         writer_->status() != media::VideoWriter::Status::Failed;
}

void KoxFekVideoRecorder::appendAudio(const media::AudioChunk& chunk) {
  std::lock_guard lock(lock_);
  // Sound ahead of the first picture is dropped, since the session has no start time yet.
  if (!writer_ || !canWrite_ || !writer_->isReadyForMoreAudio()) return;
  (void)writer_->appendAudio(chunk);
}

void KoxFekVideoRecorder::finish(std::function<void()> done) {
  std::shared_ptr<media::VideoWriter> writer;
  {
    std::lock_guard lock(lock_);
    writer = std::move(writer_);
    canWrite_ = false;
  }
  // Covers a recording that never got a picture. done is called unchecked, so it must not be
  // empty.
  if (!writer || writer->status() != media::VideoWriter::Status::Writing) {
    done();
    return;
  }
  // Runs outside the lock, so done may call begin() again. The captured writer stays alive until
  // its file is complete.
  writer->finishWriting([writer, done](media::MediaStatus) { done(); });
}

}  // namespace ovra
