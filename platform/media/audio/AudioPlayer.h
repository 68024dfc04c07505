// Plays a voice or sound clip (WAV of any PCM layout, AMR, or the audio track of an MP4), from
// a file or from bytes, through an AudioOutput. The content decides the format, never the file
// name. The clip is decoded when the player is made, so a bad file fails there; playback is
// paced by the output's clock, which is the main queue's virtual clock with the recording
// output.
// Main queue only; the finished handler runs once per play-through, on the main queue.
//
//   auto p = AudioPlayer::fromFile(path);         // Corrupt, Unsupported, TooLarge, NotFound
//   if (!p) return p.error();
//   (*p)->setFinishedHandler([](bool ok) { ... });
//   (*p)->play();   (*p)->currentTime();   (*p)->pause();   (*p)->setCurrentTime(1.5);
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/MainQueue.h"
#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"

namespace ovra::platform::media {

class AudioOutput;

class AudioPlayer {
 public:
  using FinishedHandler = std::function<void(bool success)>;
  using ErrorHandler = std::function<void(const MediaError&)>;

  // output defaults to AudioOutput::makeDefault().
  static MediaExpected<std::unique_ptr<AudioPlayer>> fromFile(
      const std::filesystem::path& path, std::unique_ptr<AudioOutput> output = nullptr);
  static MediaExpected<std::unique_ptr<AudioPlayer>> fromData(
      std::string_view bytes, std::unique_ptr<AudioOutput> output = nullptr);
  // The clip a player would play: WAV in its own rate and channels, AMR as 8 kHz mono, an
  // MP4's first audio track in its own rate (at most two channels).
  static MediaExpected<AudioClip> decode(std::string_view bytes);
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  // Opens the output; true when the player is ready to play.
  bool prepareToPlay();
  // Starts or resumes; false when the output cannot start (the error handler also runs).
  bool play();
  // Keeps the position; play() resumes there.
  void pause();
  // Stops and closes the output; the position stays (play() starts there again).
  void stop();
  bool isPlaying() const { return playing_; }

  // Seconds.
  double duration() const;
  double currentTime() const;
  // Moves the position (clamped to the clip), also while playing.
  void setCurrentTime(double seconds);
  // Extra play-throughs after the first: 0 plays once, 1 twice, negative without end.
  void setNumberOfLoops(int loops) { loops_ = loops; }
  int numberOfLoops() const { return loops_; }
  void setVolume(double volume);
  double volume() const { return volume_; }
  const AudioFormat& format() const { return clip_.format; }

  // After the last play-through ends on its own: success true. Not called after stop().
  void setFinishedHandler(FinishedHandler handler) { onFinished_ = std::move(handler); }
  // The output failed while playing; the player is stopped, its position kept.
  void setErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }

 private:
  AudioPlayer(AudioClip clip, std::unique_ptr<AudioOutput> output);
  bool startOutput();
  // Writes what the output takes; with checkEnd, also ends the play-through once all of it
  // was played (only from the timer, so no handler runs inside play()).
  void pump(bool checkEnd);
  // The clip frame now playing.
  std::int64_t livePosition() const;
  // Play-throughs completed since the output started; taken off loopsLeft_ on a restart.
  void settleLoops();
  void finishPlaying();
  void failed(const MediaError& error);

  AudioClip clip_;
  std::unique_ptr<AudioOutput> output_;
  FinishedHandler onFinished_;
  ErrorHandler onError_;
  Timer pump_;
  // Where the output started in the clip, how far writing got (from startFrame_, loops
  // unrolled), and how many play-throughs writing may still begin.
  std::int64_t startFrame_ = 0;
  std::int64_t writtenSinceStart_ = 0;
  std::int64_t position_ = 0;  // while not playing
  int loops_ = 0;
  int loopsLeft_ = 0;
  double volume_ = 1.0;
  bool playing_ = false;
  bool paused_ = false;
  // The next play() starts a new run of play-throughs (false while one is under way).
  bool fresh_ = true;
};

}  // namespace ovra::platform::media
