// The PCM layout every audio device, recorder and player of platform/media exchanges:
// signed 16-bit samples, channels interleaved, at one sample rate. AudioChunk is one piece
// of captured PCM with the place of its first frame in the capture; AudioClip a whole clip.
//
//   AudioFormat voice{8000, 1};
//   voice.framesIn(std::chrono::milliseconds(20));   // 160
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/foundation/MainQueue.h"

namespace ovra::platform::media {

struct AudioFormat {
  int sampleRate = 8000;
  int channels = 1;

  bool valid() const { return sampleRate > 0 && channels > 0; }
  int bytesPerFrame() const { return channels * 2; }
  // Whole frames in d (rounded down).
  std::int64_t framesIn(Duration d) const {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(d).count() * sampleRate /
           1'000'000'000;
  }
  // The time frames take to play.
  Duration durationOf(std::int64_t frames) const {
    return std::chrono::duration_cast<Duration>(
        std::chrono::nanoseconds(frames * 1'000'000'000 / sampleRate));
  }
  double secondsOf(std::int64_t frames) const { return static_cast<double>(frames) / sampleRate; }
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

struct AudioChunk {
  AudioFormat format;
  // Index of the first frame since the device started.
  std::int64_t firstFrame = 0;
  // The main queue's clock at the first frame.
  TimePoint time{};
  // frames() * format.channels samples, interleaved.
  std::vector<std::int16_t> samples;

  std::int64_t frames() const {
    return format.channels > 0 ? static_cast<std::int64_t>(samples.size()) / format.channels : 0;
  }
};

// A whole clip of PCM in one format (a decoded WAV or AMR file).
struct AudioClip {
  AudioFormat format;
  std::vector<std::int16_t> samples;

  std::int64_t frames() const {
    return format.channels > 0 ? static_cast<std::int64_t>(samples.size()) / format.channels : 0;
  }
  Duration duration() const { return format.durationOf(frames()); }
};

}  // namespace ovra::platform::media
