// Plays one local video or audio source on our decoders: the picture as BGRA frames for a
// VideoOutputView, the sound through an AudioOutput, the position on the main queue's clock (so
// tests run it in virtual time). Reports status, periodic times, the end and failures on the
// main queue. Remote addresses are refused by MediaSource: fetch the bytes first.
// Main queue only.
//
//   MediaPlayer player;
//   player.setStatusHandler([&](PlayerStatus s) { if (s == PlayerStatus::ReadyToPlay) ... });
//   player.setSource(MediaSource::file(path));
//   auto tick = player.addPeriodicTimeObserver(1s, [](double t) { slider = t; });
//   player.play();
//   player.seek(12, 1, 1);              // anywhere in 11..13 s will do
#pragma once

#include <QSize>
#include <functional>
#include <memory>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/media/MediaError.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

class AudioOutput;

enum class PlayerStatus { Unknown, ReadyToPlay, Failed };

class MediaPlayer {
 public:
  // output: the speaker; AudioOutput::makeDefault() is made when a source has sound and none
  // was given.
  explicit MediaPlayer(std::unique_ptr<AudioOutput> output = nullptr);
  ~MediaPlayer();
  MediaPlayer(const MediaPlayer&) = delete;
  MediaPlayer& operator=(const MediaPlayer&) = delete;

  // Replaces what plays (stopping the previous source); status goes Unknown, then ReadyToPlay
  // once the source was probed and its first frame decoded, or Failed.
  void setSource(MediaSource source);
  // Back to no source.
  void clear();
  bool hasSource() const;

  PlayerStatus status() const;
  MediaError error() const;
  // Seconds; 0 until ready.
  double duration() const;
  // How much can play without waiting (a local source: all of it once ready).
  double loadedDuration() const;
  // The picture size as shown (transform applied); empty for sound only.
  QSize presentationSize() const;
  bool hasVideo() const;

  // Rate 1 (play) or 0 (pause); other rates play the picture only, silently.
  void play();
  void pause();
  void setRate(double rate);
  double rate() const;
  bool isPlaying() const { return rate() != 0; }
  double currentTime() const;

  // Moves to time (clamped to the source). Playback lands exactly on time, which any
  // tolerance allows; completion(true) once the frame there is shown, or completion(false)
  // when a later seek or a new source came first.
  void seek(double time, double toleranceBefore = 0, double toleranceAfter = 0,
            std::function<void(bool)> completion = {});
  void cancelPendingSeeks();

  void setVolume(double volume);
  double volume() const;

  // Calls fn(currentTime) every interval of the clock while playing, and once after a seek.
  ObserverToken addPeriodicTimeObserver(Duration interval, std::function<void(double)> fn);

  void setStatusHandler(std::function<void(PlayerStatus)> handler);
  // Once per reaching the end; the player then stands paused on the last frame.
  void setEndHandler(std::function<void()> handler);
  void setFailureHandler(std::function<void(const MediaError&)> handler);
  // Each new picture shown (upright, transform applied).
  ObserverToken addFrameObserver(std::function<void(const VideoFrame&)> fn);
  // The picture shown now, if any.
  const VideoFrame* currentFrame() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform::media
