/*
 * Decodes video pictures on workers and hands them to the main queue, for a list of requested
 * times or as paced playback. Both open the same blocking reader, which wraps one decoder. Paced
 * playback is a loop: a decode on the job's serial queue posts its result to the main queue, which
 * buffers it, asks for the next and arms a timer for the front frame. Buffer, timer and clock
 * belong to the main queue, the reader to the serial queue.
 */
#include "platform/media/video/VideoFrameReader.h"

#include <atomic>
#include <deque>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/video/ffmpeg/VideoDecoder.h"

namespace ovra::platform::media {
namespace {

// Cancellation seen by workers (atomic) and by main-queue callbacks (checked there, so nothing
// runs after cancel() returned on the main queue).
class JobState : public FrameJob {
 public:
  // Sets both flags, so a cancelled job also reads as finished; cancelled() is what callbacks
  // already posted check.
  void cancel() override {
    cancelled_ = true;
    finished_ = true;
  }
  bool isFinished() const override { return finished_; }
  bool cancelled() const { return cancelled_; }
  void markFinished() { finished_ = true; }

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> finished_{false};
};

// Frames decoded ahead of their delivery time.
constexpr std::size_t kPacedLookahead = 3;

// The worker side of a paced job: only its serial queue touches the reader. Tasks hold this and
// a weak handle of the job, never the job itself: the job holds the queue, so a task holding
// the job would keep both alive for as long as the task waits.
struct PacedDecoding {
  explicit PacedDecoding(MediaSource s) : source(std::move(s)) {}
  MediaSource source;
  std::unique_ptr<VideoFrameReader> reader;
  std::atomic<bool> stopped{false};
};

// Runs while the caller keeps its handle; dropping the handle stops it like cancel().
class PacedJob : public JobState, public std::enable_shared_from_this<PacedJob> {
 public:
  PacedJob(MediaSource source, std::function<void(const VideoFrame&)> frame,
           std::function<void(MediaStatus)> ended)
      : onFrame_(std::move(frame)),
        onEnded_(std::move(ended)),
        main_(&MainQueue::current()),
        queue_(makeSerialQueue("com.ovra.media.paced-frames")),
        decoding_(std::make_shared<PacedDecoding>(std::move(source))) {}

  ~PacedJob() override { releaseReader(); }

  // Opens the source on the job's queue, then lets the main queue ask for the first decode. It
  // can't run from the constructor, where weak_from_this() is still empty.
  void start() {
    std::weak_ptr<PacedJob> weak = weak_from_this();
    queue_->async([work = decoding_, weak, main = main_] {
      if (work->stopped) return;
      auto reader = VideoFrameReader::open(work->source);
      if (!reader) {
        main->post([weak, e = reader.error()] {
          if (auto self = weak.lock()) self->end(e);
        });
        return;
      }
      work->reader = std::move(*reader);
      main->post([weak] {
        if (auto self = weak.lock()) self->requestMore();
      });
    });
  }

  void cancel() override {
    JobState::cancel();
    timer_.cancel();
    timer_ = Timer();
    releaseReader();
  }

 private:
  // The reader goes on the queue, after any decode still running there.
  void releaseReader() {
    if (!decoding_) return;
    // The flag is set before the task is queued, so a decode still waiting there returns without
    // touching the reader. Moving decoding_ out leaves it null, which makes a second call
    // (cancel(), then the destructor) do nothing.
    decoding_->stopped = true;
    queue_->async([work = std::move(decoding_)] { work->reader.reset(); });
  }

  // Main queue: keep a few frames decoded ahead.
  void requestMore() {
    // One decode at a time, so the buffer can't pass the limit: with 2 frames waiting one more is
    // decoded, with 3 nothing starts until deliver() takes one. decoding_ is null once the job has
    // ended or was cancelled.
    if (cancelled() || !decoding_ || decodeRunning_ || decodedAll_ ||
        buffer_.size() >= kPacedLookahead)
      return;
    decodeRunning_ = true;
    std::weak_ptr<PacedJob> weak = weak_from_this();
    queue_->async([work = decoding_, weak, main = main_] {
      if (work->stopped || !work->reader) return;
      FrameOptions options;
      options.applyTransform = false;
      auto next = work->reader->nextFrame(options);
      main->post([weak, next = std::move(next)]() mutable {
        auto self = weak.lock();
        if (!self) return;
        self->decodeRunning_ = false;
        self->received(std::move(next));
      });
    });
  }

  void received(MediaExpected<VideoFrame> next) {
    if (cancelled()) return;
    if (!next) {
      decodedAll_ = true;
      // NotFound is the normal end of the track and leaves failure_ ok. After a real error, too,
      // the frames already buffered are delivered before schedule() reports it.
      if (next.error().kind != MediaErrorKind::NotFound) failure_ = next.error();
    } else {
      buffer_.push_back(std::move(*next));
    }
    requestMore();
    schedule();
  }

  // Delivers the front frame if it is due, else arms a timer for it. With the buffer empty it
  // waits for the running decode, or ends the job once nothing is left to decode, without waiting
  // out the last frame's duration.
  void schedule() {
    if (cancelled() || timer_.isActive()) return;
    if (buffer_.empty()) {
      if (decodedAll_) end(failure_);
      return;
    }
    const VideoFrame& next = buffer_.front();
    const TimePoint now = main_->now();
    if (!started_) {
      started_ = true;
      // The clock starts with the first frame in hand, so opening and decoding it don't count as
      // lateness. If that frame has time 0.5 and the next 0.54, the second is due 0.04 s after
      // clockStart_.
      clockStart_ = now;
      firstTime_ = next.time;
    }
    const auto offset = std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(std::max(0.0, next.time - firstTime_)));
    const TimePoint due = clockStart_ + offset;
    // A late frame is delivered at once, not dropped. deliver() calls schedule() again, so a
    // backlog drains in one go, nested no deeper than the buffer holds frames.
    if (due <= now) {
      deliver();
      return;
    }
    std::weak_ptr<PacedJob> weak = weak_from_this();
    timer_ = main_->after(due - now, [weak] {
      if (auto self = weak.lock()) self->deliver();
    });
  }

  void deliver() {
    if (cancelled() || buffer_.empty()) return;
    VideoFrame frame = std::move(buffer_.front());
    buffer_.pop_front();
    // The callback may cancel the job; requestMore() and schedule() check for that before going
    // on.
    if (onFrame_) onFrame_(frame);
    requestMore();
    schedule();
  }

  void end(MediaStatus status) {
    if (cancelled() || isFinished()) return;
    markFinished();
    auto ended = std::move(onEnded_);
    onFrame_ = nullptr;
    releaseReader();
    if (ended) ended(status);
  }

  std::function<void(const VideoFrame&)> onFrame_;
  std::function<void(MediaStatus)> onEnded_;
  MainQueue* main_;
  std::shared_ptr<DispatchQueue> queue_;
  std::shared_ptr<PacedDecoding> decoding_;  // until the job ends
  // Main queue only.
  std::deque<VideoFrame> buffer_;
  bool decodeRunning_ = false;
  bool decodedAll_ = false;
  MediaStatus failure_;
  bool started_ = false;
  TimePoint clockStart_;
  double firstTime_ = 0;
  Timer timer_;
};

}  // namespace

MediaExpected<std::unique_ptr<VideoFrameReader>> VideoFrameReader::open(const MediaSource& source) {
  auto decoder = ffmpeg::VideoDecoder::open(source);
  if (!decoder) return decoder.error();
  std::unique_ptr<VideoFrameReader> reader(new VideoFrameReader());
  reader->decoder_ = std::move(*decoder);
  return reader;
}

// Defined here because the header only forward-declares VideoDecoder, and unique_ptr needs the
// full type to delete it.
VideoFrameReader::~VideoFrameReader() = default;

const MediaTrack& VideoFrameReader::track() const { return decoder_->track(); }

// Builds a frame from the decoder's current picture, so decodeAt() or decodeNext() must have
// succeeded first. The size limit applies to the stored picture: with a limit of 320x180, a
// 1920x1080 recording shown with a quarter turn comes out as 180x320.
MediaExpected<VideoFrame> VideoFrameReader::makeFrame(const FrameOptions& options) {
  auto picture = decoder_->currentPicture(options.maximumSize);
  if (!picture) return picture.error();
  VideoFrame frame;
  frame.image = std::move(*picture);
  frame.time = decoder_->currentTime();
  frame.duration = decoder_->currentDuration();
  frame.frameNumber = decoder_->currentNumber();
  frame.transform = decoder_->track().preferredTransform;
  if (options.applyTransform && !frame.transform.isIdentity()) {
    frame.image = frame.uprightImage();
    // The picture is upright now; keeping the track's transform would make uprightImage() turn it
    // a second time.
    frame.transform = AffineTransform();
  }
  return frame;
}

MediaExpected<VideoFrame> VideoFrameReader::frameAt(double time, const FrameOptions& options) {
  auto got = decoder_->decodeAt(time);
  if (!got) return got.error();
  if (!*got) return mediaError(MediaErrorKind::Corrupt, "the video has no frames");
  return makeFrame(options);
}

MediaExpected<VideoFrame> VideoFrameReader::nextFrame(const FrameOptions& options) {
  auto got = decoder_->decodeNext();
  if (!got) return got.error();
  // received() relies on this kind to tell the end of the track from a failure.
  if (!*got) return mediaError(MediaErrorKind::NotFound, "no more frames");
  return makeFrame(options);
}

// The tasks hold the job themselves, so unlike paced playback this goes on when the caller drops
// the handle; cancel() stops it. With no times given, done still runs.
std::shared_ptr<FrameJob> VideoFrameReader::generateFrames(
    MediaSource source, std::vector<double> times, FrameOptions options,
    std::function<void(double, MediaExpected<VideoFrame>)> each, std::function<void()> done) {
  auto job = std::make_shared<JobState>();
  MainQueue* main = &MainQueue::current();
  auto onEach = std::make_shared<decltype(each)>(std::move(each));
  globalQueue().async([job, main, onEach, source = std::move(source), times = std::move(times),
                       options, done = std::move(done)]() mutable {
    auto reader = open(source);
    for (double t : times) {
      if (job->cancelled()) return;
      MediaExpected<VideoFrame> frame =
          reader ? (*reader)->frameAt(t, options) : MediaExpected<VideoFrame>(reader.error());
      main->post([job, onEach, t, frame = std::move(frame)]() mutable {
        if (!job->cancelled() && *onEach) (*onEach)(t, std::move(frame));
      });
    }
    main->post([job, done = std::move(done)] {
      if (job->cancelled()) return;
      job->markFinished();
      if (done) done();
    });
  });
  return job;
}

std::shared_ptr<FrameJob> VideoFrameReader::playPaced(MediaSource source,
                                                      std::function<void(const VideoFrame&)> frame,
                                                      std::function<void(MediaStatus)> ended) {
  auto job = std::make_shared<PacedJob>(std::move(source), std::move(frame), std::move(ended));
  job->start();
  return job;
}

}  // namespace ovra::platform::media
