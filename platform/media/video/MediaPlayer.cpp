/*
 * Plays a source by decoding on a serial queue while the playback state stays on the main queue.
 * Each decode task posts its result back, where it is dropped if the generation number has moved
 * on since the request. Time is not counted by ticks but computed from an anchor and the rate, and
 * clockChanged re-arms the timers whenever either changes. Pictures wait in a short queue until
 * due, and sound is pushed to the output in small portions. Opening must succeed before seeking or
 * decoding ahead can start.
 */
#include "platform/media/video/MediaPlayer.h"

#include <algorithm>
#include <deque>
#include <map>
#include <optional>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/ffmpeg/AudioDecoder.h"
#include "platform/media/video/ffmpeg/VideoDecoder.h"

namespace ovra::platform::media {
namespace {

// Limits the decoded pictures held in memory; requestVideo asks for no more once three are
// waiting.
constexpr std::size_t kFramesAhead = 3;
constexpr double kAudioAheadSeconds = 0.5;
constexpr Duration kAudioPumpInterval = std::chrono::milliseconds(40);

// Negative delays become zero, so something already overdue fires at once.
Duration secondsToDuration(double s) { return durationFromSeconds(std::max(0.0, s)); }

double durationToSeconds(Duration d) { return std::chrono::duration<double>(d).count(); }

// The decoders of one source; only the player's serial queue touches them.
struct Worker {
  std::unique_ptr<ffmpeg::VideoDecoder> video;
  std::unique_ptr<ffmpeg::AudioDecoder> audio;
};

// Everything the worker learns while opening, handed to the main queue as one value so that Impl
// is not touched from the worker.
struct Opened {
  MediaAsset asset;
  std::optional<VideoFrame> firstFrame;
  AudioFormat audioFormat;
  bool hasAudio = false;
};

// Copies the decoder's current picture with its timing, so it must follow a successful decode and
// run on the worker.
MediaExpected<VideoFrame> uprightFrame(ffmpeg::VideoDecoder& decoder) {
  auto picture = decoder.currentPicture();
  if (!picture) return picture.error();
  VideoFrame f;
  f.image = std::move(*picture);
  f.time = decoder.currentTime();
  f.duration = decoder.currentDuration();
  f.frameNumber = decoder.currentNumber();
  f.transform = decoder.track().preferredTransform;
  if (!f.transform.isIdentity()) {
    f.image = f.uprightImage();
    // The rotation is now in the pixels, so the transform is reset; otherwise a viewer would apply
    // it twice.
    f.transform = AffineTransform();
  }
  return f;
}

}  // namespace

// Held by shared_ptr so that queued tasks and timers can keep weak references and do nothing once
// the player is gone.
struct MediaPlayer::Impl : std::enable_shared_from_this<Impl> {
  struct TimeObserver {
    Duration interval;
    std::function<void(double)> fn;
    Timer timer;
  };

  MainQueue* main = &MainQueue::current();
  std::shared_ptr<DispatchQueue> queue = makeSerialQueue("com.ovra.media.player");
  std::shared_ptr<Worker> worker;
  std::unique_ptr<AudioOutput> output;
  bool hasSource = false;
  // Raised by reset and by seek. A result carrying an older number belongs to an abandoned source
  // or position.
  int generation = 0;

  PlayerStatus status = PlayerStatus::Unknown;
  MediaError error;
  double duration = 0;
  QSize size;
  bool video = false;
  bool audio = false;
  AudioFormat audioFormat;

  double rate = 0;
  // Media time at the moment anchorTime; position() extrapolates from this pair.
  double anchor = 0;
  TimePoint anchorTime{};
  bool seeking = false;
  // Completion of the seek in progress. It is taken out with std::exchange before being called, so
  // a handler that calls back into the player cannot trigger it twice.
  std::function<void(bool)> pendingSeek;
  double volume = 1;

  std::deque<VideoFrame> frames;
  std::optional<VideoFrame> shown;
  // True while one decode request is outstanding, which keeps at most one current picture request
  // on the queue.
  bool videoBusy = false;
  bool videoDone = false;
  // Set at the end while the decoder is behind: what it still delivers is shown at once, so
  // the picture left on screen is the video's last, however slow the machine.
  bool catchingUpToEnd = false;
  std::deque<ffmpeg::DecodedAudio> pcm;
  std::size_t pcmOffset = 0;  // samples of pcm.front() already written
  bool audioBusy = false;
  bool audioDone = false;
  double audioFrom = 0;  // sound before this time is dropped (after a seek)

  Timer endTimer, frameTimer, pumpTimer;
  std::map<int, TimeObserver> timeObservers;
  std::map<int, std::function<void(const VideoFrame&)>> frameObservers;
  // Shared by time and frame observers, so an id is unique across both maps.
  int nextObserver = 1;
  std::function<void(PlayerStatus)> onStatus;
  std::function<void()> onEnd;
  std::function<void(const MediaError&)> onFailure;

  std::weak_ptr<Impl> weak() { return weak_from_this(); }
  TimePoint now() const { return main->now(); }

  // With anchor 10, rate 2 and 1.5 seconds elapsed this gives 13, capped at the duration. While
  // paused, seeking or not ready the anchor itself is the answer.
  double position() const {
    if (rate == 0 || seeking || status != PlayerStatus::ReadyToPlay) return anchor;
    return std::min(duration, anchor + durationToSeconds(now() - anchorTime) * rate);
  }

  void setAnchor(double at) {
    anchor = at;
    anchorTime = now();
  }

  // --- Source ----------------------------------------------------------------------------

  void reset() {
    ++generation;
    stopTimers();
    if (pendingSeek) {
      auto done = std::exchange(pendingSeek, {});
      // Posted rather than called, so the completion runs after the reset has finished and not on
      // half-cleared state.
      main->post([done] { done(false); });
    }
    seeking = false;
    frames.clear();
    pcm.clear();
    pcmOffset = 0;
    shown.reset();
    videoBusy = audioBusy = videoDone = audioDone = catchingUpToEnd = false;
    if (output) output->stop();
    if (worker) {
      // The decoders go with the queue's last task that holds them.
      queue->async([w = std::move(worker)] {});
    }
    status = PlayerStatus::Unknown;
    error = {};
    duration = 0;
    size = QSize();
    video = audio = false;
    anchor = 0;
    anchorTime = now();
    audioFrom = 0;
    hasSource = false;
  }

  void open(MediaSource source) {
    reset();
    hasSource = true;
    worker = std::make_shared<Worker>();
    const int gen = generation;
    auto self = weak();
    queue->async([self, gen, w = worker, main = main, source = std::move(source)] {
      MediaExpected<Opened> result = openOnWorker(*w, source);
      main->post([self, gen, result = std::move(result)]() mutable {
        // Both checks are needed: the player may be gone, or it may have been given another source
        // while this one was opening.
        if (auto impl = self.lock(); impl && impl->generation == gen)
          impl->opened(std::move(result));
      });
    });
  }

  // Runs on the worker and is static, so it cannot reach the player's state. A picture that fails
  // to decode fails the whole opening, while failing sound does so only when there is no picture.
  static MediaExpected<Opened> openOnWorker(Worker& w, const MediaSource& source) {
    auto asset = MediaAsset::probe(source);
    if (!asset) return asset.error();
    if (!asset->firstVideoTrack() && !asset->firstAudioTrack()) {
      return mediaError(MediaErrorKind::Unsupported, "nothing to play");
    }
    Opened opened{*asset, std::nullopt, {}, false};
    if (asset->firstVideoTrack()) {
      auto decoder = ffmpeg::VideoDecoder::open(source);
      if (!decoder) return decoder.error();
      w.video = std::move(*decoder);
      // Decoding one frame now gives a picture before play. It also advances the decoder, so the
      // next request continues after it.
      auto got = w.video->decodeNext();
      if (!got) return got.error();
      if (!*got) return mediaError(MediaErrorKind::Corrupt, "the video has no frames");
      auto frame = uprightFrame(*w.video);
      if (!frame) return frame.error();
      opened.firstFrame = std::move(*frame);
    }
    if (asset->firstAudioTrack()) {
      auto decoder = ffmpeg::AudioDecoder::open(source);
      // A broken sound track leaves a playable picture.
      if (decoder) {
        opened.audioFormat = (*decoder)->format();
        opened.hasAudio = true;
        w.audio = std::move(*decoder);
      } else if (!opened.firstFrame) {
        return decoder.error();
      }
    }
    return opened;
  }

  void opened(MediaExpected<Opened> result) {
    if (!result) {
      fail(result.error());
      return;
    }
    duration = result->asset.duration();
    if (const MediaTrack* v = result->asset.firstVideoTrack()) {
      video = true;
      size = v->displaySize();
    }
    audio = result->hasAudio;
    audioFormat = result->audioFormat;
    if (audio) {
      // An output passed to the constructor is used first, and whichever exists is reused for
      // later sources.
      if (!output) output = AudioOutput::makeDefault();
      auto self = weak();
      output->setErrorHandler([self](const MediaError& e) {
        // A failing speaker silences the sound; the picture goes on.
        if (auto impl = self.lock()) impl->audio = false;
      });
      output->setVolume(volume);
      // A device that will not start only turns the sound off; the source still becomes ready.
      if (!output->start(audioFormat)) audio = false;
    }
    status = PlayerStatus::ReadyToPlay;
    setAnchor(0);
    if (result->firstFrame) show(std::move(*result->firstFrame));
    if (onStatus) onStatus(status);
    // The handler may have cleared or replaced the source, in which case there is nothing left to
    // start here.
    if (status != PlayerStatus::ReadyToPlay) return;
    requestVideo();
    requestAudio();
    clockChanged();
  }

  // Stops playback for good until a new source is set. A repeated failure updates the error but
  // does not call the handlers again.
  void fail(const MediaError& e) {
    const bool wasFailed = status == PlayerStatus::Failed;
    stopTimers();
    rate = 0;
    if (output) output->stop();
    status = PlayerStatus::Failed;
    error = e;
    if (pendingSeek) std::exchange(pendingSeek, {})(false);
    seeking = false;
    if (wasFailed) return;
    if (onFailure) onFailure(e);
    if (onStatus) onStatus(status);
  }

  // --- Clock -----------------------------------------------------------------------------

  void stopTimers() {
    endTimer.cancel();
    frameTimer.cancel();
    pumpTimer.cancel();
    for (auto& [id, o] : timeObservers) o.timer.cancel();
  }

  void setRate(double r) {
    r = std::max(0.0, r);
    // The position must be fixed before the rate changes. After 4 seconds at rate 1, switching to
    // 2 anchors at 4 and goes on from there; with the new rate first, those 4 seconds would count
    // double.
    if (status == PlayerStatus::ReadyToPlay) setAnchor(position());
    rate = r;
    clockChanged();
  }

  // Re-arms everything that follows the clock after a rate change, a seek or readiness.
  void clockChanged() {
    stopTimers();
    if (output && audio) {
      // Sound plays only at exactly normal speed; at other rates the picture runs silently.
      if (rate == 1 && !seeking) {
        output->resume();
      } else {
        output->pause();
      }
    }
    if (status != PlayerStatus::ReadyToPlay || seeking) return;
    if (rate > 0) {
      auto self = weak();
      const double left = std::max(0.0, duration - position());
      // Delay in real time: 10 seconds left at rate 2 ends after 5.
      endTimer = main->after(secondsToDuration(left / rate), [self] {
        if (auto impl = self.lock()) impl->reachEnd();
      });
      for (auto& [id, o] : timeObservers) startObserver(id, o);
      if (audio && rate == 1) {
        pumpTimer = main->every(kAudioPumpInterval, [self] {
          if (auto impl = self.lock()) impl->pumpAudio();
        });
        // Fills the output at once instead of waiting for the first 40 ms tick.
        pumpAudio();
      }
    }
    scheduleFrame();
  }

  void startObserver(int id, TimeObserver& o) {
    auto self = weak();
    o.timer = main->every(o.interval, [self, id] {
      auto impl = self.lock();
      if (!impl) return;
      // Looked up by id on each tick, because the observer may have been removed since the timer
      // was armed.
      auto it = impl->timeObservers.find(id);
      if (it != impl->timeObservers.end() && it->second.fn) it->second.fn(impl->position());
    });
  }

  void tickObserversOnce() {
    const double t = position();
    // The callbacks are copied first so that one of them may add or remove observers without
    // disturbing the loop.
    std::vector<std::function<void(double)>> fns;
    for (auto& [id, o] : timeObservers) fns.push_back(o.fn);
    for (auto& fn : fns) {
      if (fn) fn(t);
    }
  }

  void reachEnd() {
    // The anchor is set before the rate drops to zero, since from then on position() returns it
    // unchanged.
    setAnchor(duration);
    rate = 0;
    // The last picture stays on screen.
    while (!frames.empty()) {
      show(std::move(frames.front()));
      frames.pop_front();
    }
    catchingUpToEnd = !videoDone;
    // With the rate at zero this arms no timer, but it pauses the sound and, through
    // scheduleFrame, requests any pictures still missing.
    clockChanged();
    // The periodic observers hear the end position once: their last regular tick came up to a
    // second before it, and a slider that follows them would never reach its end.
    tickObserversOnce();
    if (onEnd) onEnd();
  }

  // --- Seeking ---------------------------------------------------------------------------

  void seek(double time, std::function<void(bool)> completion) {
    if (status != PlayerStatus::ReadyToPlay) {
      if (completion) main->post([completion] { completion(false); });
      return;
    }
    // A newer seek replaces the older one, whose completion hears false.
    if (pendingSeek) std::exchange(pendingSeek, {})(false);
    // Out-of-range times are clamped: 12 in a 10 second source becomes 10, and -1 becomes 0.
    const double target = std::clamp(time, 0.0, duration);
    ++generation;
    frames.clear();
    pcm.clear();
    pcmOffset = 0;
    // The busy flags must be cleared by hand, because the outstanding results now carry an old
    // generation and will never reach the code that clears them.
    videoBusy = audioBusy = videoDone = audioDone = catchingUpToEnd = false;
    setAnchor(target);
    audioFrom = target;
    seeking = true;
    pendingSeek = std::move(completion);
    if (output && audio) {
      output->stop();
      if (!output->start(audioFormat)) audio = false;
    }
    // As seeking is already set, this only stops the timers and pauses the sound; seekDone starts
    // them again.
    clockChanged();
    const int gen = generation;
    auto self = weak();
    queue->async([self, gen, w = worker, main = main, target] {
      // Left empty when there is no video or no picture at the target. The seek then still
      // succeeds and the picture on screen stays.
      std::optional<MediaExpected<VideoFrame>> frame;
      if (w->video) {
        auto got = w->video->decodeAt(target);
        if (!got) {
          frame = MediaExpected<VideoFrame>(got.error());
        } else if (*got) {
          frame = uprightFrame(*w->video);
        }
      }
      // The result is ignored so that trouble in the sound track does not fail the seek.
      if (w->audio) (void)w->audio->seek(target);
      main->post([self, gen, frame = std::move(frame)]() mutable {
        auto impl = self.lock();
        if (impl && impl->generation == gen) impl->seekDone(std::move(frame));
      });
    });
  }

  void seekDone(std::optional<MediaExpected<VideoFrame>> frame) {
    // The outer optional says whether there is a picture at all, the inner value whether decoding
    // it failed.
    if (frame && !*frame) {
      fail(frame->error());
      return;
    }
    seeking = false;
    // Only the time moves, as anchor already holds the target. Otherwise the time spent decoding
    // would count as playback and the position would jump ahead.
    anchorTime = now();
    if (frame) show(std::move(**frame));
    if (pendingSeek) std::exchange(pendingSeek, {})(true);
    tickObserversOnce();
    clockChanged();
    requestVideo();
    requestAudio();
  }

  // --- Pictures --------------------------------------------------------------------------

  void show(VideoFrame frame) {
    shown = std::move(frame);
    // The map is copied so observers may unregister while being called. shown is tested again for
    // each one because a callback may clear the player.
    auto observers = frameObservers;
    for (auto& [id, fn] : observers) {
      if (fn && shown) fn(*shown);
    }
  }

  // Shows what is due and sleeps until the next picture. At position 0.08 with frames at 0.04,
  // 0.08 and 0.12, the first is dropped, the second shown, and the timer set for 0.04 seconds at
  // rate 1 or 0.02 at rate 2.
  void scheduleFrame() {
    frameTimer.cancel();
    if (seeking || status != PlayerStatus::ReadyToPlay) return;
    const double pos = position();
    // Late frames are skipped: only the newest one that is due is shown.
    std::optional<VideoFrame> due;
    // The small tolerance keeps rounding errors from treating a frame due right now as still
    // ahead.
    while (!frames.empty() && frames.front().time <= pos + 1e-6) {
      due = std::move(frames.front());
      frames.pop_front();
    }
    if (due) show(std::move(*due));
    requestVideo();
    if (frames.empty() || rate <= 0) return;
    auto self = weak();
    frameTimer = main->after(secondsToDuration((frames.front().time - pos) / rate), [self] {
      if (auto impl = self.lock()) impl->scheduleFrame();
    });
  }

  // Asks for one picture at most. Each arrival leads back here, so the queue refills by itself
  // until it is full or the video ends.
  void requestVideo() {
    if (!video || videoBusy || videoDone || seeking || frames.size() >= kFramesAhead ||
        status != PlayerStatus::ReadyToPlay)
      return;
    videoBusy = true;
    const int gen = generation;
    auto self = weak();
    queue->async([self, gen, w = worker, main = main] {
      std::optional<MediaExpected<VideoFrame>> next;
      if (w->video) {
        auto got = w->video->decodeNext();
        if (!got) {
          next = MediaExpected<VideoFrame>(got.error());
        } else if (*got) {
          next = uprightFrame(*w->video);
        }
      }
      main->post([self, gen, next = std::move(next)]() mutable {
        auto impl = self.lock();
        if (impl && impl->generation == gen) impl->videoDecoded(std::move(next));
      });
    });
  }

  void videoDecoded(std::optional<MediaExpected<VideoFrame>> next) {
    videoBusy = false;
    // An empty result is the end of the stream, not an error.
    if (!next) {
      videoDone = true;
      catchingUpToEnd = false;
      return;
    }
    if (!*next) {
      fail(next->error());
      return;
    }
    // Playback is over, so these pictures bypass the queue and its timing until the decoder runs
    // out.
    if (catchingUpToEnd) {
      show(std::move(**next));
      requestVideo();
      return;
    }
    frames.push_back(std::move(**next));
    scheduleFrame();
  }

  // --- Sound -----------------------------------------------------------------------------

  double bufferedAudioSeconds() const {
    // Samples of all channels are counted together: 48000 stereo samples at 48000 Hz are half a
    // second.
    std::size_t samples = 0;
    for (const auto& block : pcm) samples += block.samples.size();
    // The subtraction is unsigned, so it is limited to keep it from wrapping below zero.
    samples -= std::min(samples, pcmOffset);
    return audioFormat.valid()
               ? static_cast<double>(samples) / audioFormat.channels / audioFormat.sampleRate
               : 0;
  }

  // Keeps one sound request outstanding and stops once half a second is buffered; pumpAudio calls
  // it again as the buffer drains.
  void requestAudio() {
    if (!audio || audioBusy || audioDone || seeking || status != PlayerStatus::ReadyToPlay ||
        bufferedAudioSeconds() >= kAudioAheadSeconds)
      return;
    audioBusy = true;
    const int gen = generation;
    auto self = weak();
    queue->async([self, gen, w = worker, main = main] {
      MediaExpected<std::optional<ffmpeg::DecodedAudio>> next =
          w->audio ? w->audio->decodeNext()
                   : MediaExpected<std::optional<ffmpeg::DecodedAudio>>(std::nullopt);
      main->post([self, gen, next = std::move(next)]() mutable {
        auto impl = self.lock();
        if (impl && impl->generation == gen) impl->audioDecoded(std::move(next));
      });
    });
  }

  void audioDecoded(MediaExpected<std::optional<ffmpeg::DecodedAudio>> next) {
    audioBusy = false;
    if (!next || !*next) {
      // Damaged sound ends the sound, not the picture.
      audioDone = true;
      return;
    }
    ffmpeg::DecodedAudio block = std::move(**next);
    const int ch = audioFormat.channels;
    const double end =
        block.time + static_cast<double>(block.samples.size()) / ch / audioFormat.sampleRate;
    // The block ends before the seek target, so it is dropped whole and the next one requested.
    if (end <= audioFrom) {
      requestAudio();
      return;
    }
    if (block.time < audioFrom) {
      const auto skip =
          static_cast<std::size_t>((audioFrom - block.time) * audioFormat.sampleRate) * ch;
      block.samples.erase(block.samples.begin(),
                          block.samples.begin() +
                              static_cast<std::ptrdiff_t>(std::min(skip, block.samples.size())));
      block.time = audioFrom;
    }
    pcm.push_back(std::move(block));
    pumpAudio();
    requestAudio();
  }

  // Moves sound to the output until it is full or nothing is left. Lengths passed to write are in
  // frames while pcmOffset counts samples: if 600 frames of a 1024 frame stereo block are taken,
  // the offset becomes 1200 and 424 frames wait for the next call.
  void pumpAudio() {
    if (!audio || !output || rate != 1 || seeking) return;
    const int ch = audioFormat.channels;
    while (!pcm.empty() && output->freeFrames() > 0) {
      const auto& block = pcm.front();
      const std::int64_t left = static_cast<std::int64_t>(block.samples.size() - pcmOffset) / ch;
      const std::int64_t taken = output->write(block.samples.data() + pcmOffset, left);
      // Without this exit, an output that reports room but accepts nothing would loop forever.
      if (taken <= 0) break;
      pcmOffset += static_cast<std::size_t>(taken) * ch;
      if (pcmOffset >= block.samples.size()) {
        pcm.pop_front();
        pcmOffset = 0;
      }
    }
    requestAudio();
  }
};

// The output may be null; a default one is then made when the first source with sound opens.
MediaPlayer::MediaPlayer(std::unique_ptr<AudioOutput> output) : impl_(std::make_shared<Impl>()) {
  impl_->output = std::move(output);
}

// Other owners may briefly keep Impl alive, so timers are stopped and the handlers dropped here
// instead of relying on its destruction.
MediaPlayer::~MediaPlayer() {
  impl_->reset();
  impl_->onStatus = nullptr;
  impl_->onEnd = nullptr;
  impl_->onFailure = nullptr;
}

void MediaPlayer::setSource(MediaSource source) { impl_->open(std::move(source)); }
void MediaPlayer::clear() { impl_->reset(); }
bool MediaPlayer::hasSource() const { return impl_->hasSource; }
PlayerStatus MediaPlayer::status() const { return impl_->status; }
MediaError MediaPlayer::error() const { return impl_->error; }
double MediaPlayer::duration() const { return impl_->duration; }
// There is no partial loading: a ready source counts as loaded in full.
double MediaPlayer::loadedDuration() const {
  return impl_->status == PlayerStatus::ReadyToPlay ? impl_->duration : 0;
}
QSize MediaPlayer::presentationSize() const { return impl_->size; }
bool MediaPlayer::hasVideo() const { return impl_->video; }
void MediaPlayer::play() { impl_->setRate(1); }
void MediaPlayer::pause() { impl_->setRate(0); }
void MediaPlayer::setRate(double rate) { impl_->setRate(rate); }
double MediaPlayer::rate() const { return impl_->rate; }
double MediaPlayer::currentTime() const { return impl_->position(); }

// The two unnamed tolerances are ignored.
void MediaPlayer::seek(double time, double, double, std::function<void(bool)> completion) {
  impl_->seek(time, std::move(completion));
}

// Only the completion is cancelled. The decode goes on, and its picture and position still take
// effect.
void MediaPlayer::cancelPendingSeeks() {
  if (impl_->pendingSeek) std::exchange(impl_->pendingSeek, {})(false);
}

void MediaPlayer::setVolume(double volume) {
  // Stored even without an output, and applied when a source with sound opens.
  impl_->volume = std::clamp(volume, 0.0, 1.0);
  if (impl_->output) impl_->output->setVolume(impl_->volume);
}

double MediaPlayer::volume() const { return impl_->volume; }

ObserverToken MediaPlayer::addPeriodicTimeObserver(Duration interval,
                                                   std::function<void(double)> fn) {
  const int id = impl_->nextObserver++;
  auto& o = impl_->timeObservers[id];
  o.interval = std::max<Duration>(interval, std::chrono::milliseconds(1));
  o.fn = std::move(fn);
  // An observer added while paused just waits in the map; clockChanged starts its timer when
  // playback begins.
  if (impl_->rate > 0 && impl_->status == PlayerStatus::ReadyToPlay && !impl_->seeking) {
    impl_->startObserver(id, o);
  }
  // Held weakly so that a token may outlive the player.
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, id] {
    auto impl = weak.lock();
    if (!impl) return;
    auto it = impl->timeObservers.find(id);
    if (it == impl->timeObservers.end()) return;
    it->second.timer.cancel();
    impl->timeObservers.erase(it);
  });
}

void MediaPlayer::setStatusHandler(std::function<void(PlayerStatus)> handler) {
  impl_->onStatus = std::move(handler);
}
void MediaPlayer::setEndHandler(std::function<void()> handler) {
  impl_->onEnd = std::move(handler);
}
void MediaPlayer::setFailureHandler(std::function<void(const MediaError&)> handler) {
  impl_->onFailure = std::move(handler);
}

// The callback hears pictures shown from now on; one already on screen must be read through
// currentFrame().
ObserverToken MediaPlayer::addFrameObserver(std::function<void(const VideoFrame&)> fn) {
  const int id = impl_->nextObserver++;
  impl_->frameObservers[id] = std::move(fn);
  std::weak_ptr<Impl> weak = impl_;
  return ObserverToken([weak, id] {
    if (auto impl = weak.lock()) impl->frameObservers.erase(id);
  });
}

// Points at the player's own copy, which the next picture overwrites and a reset removes, so copy
// the frame to keep it.
const VideoFrame* MediaPlayer::currentFrame() const {
  return impl_->shown ? &*impl_->shown : nullptr;
}

}  // namespace ovra::platform::media
