// Helpers of the video and capture tests: clips of synthetic quadrants written by our own
// VideoWriter, waits for main-queue completions that workers post, the MP4 box reading the
// tests check files with, and the patches that make hostile files.
#pragma once

#include <QImage>
#include <QPoint>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/MediaError.h"
#include "platform/media/audio/AudioFormat.h"
#include "platform/media/capture/SyntheticPicture.h"
#include "platform/media/video/VideoTypes.h"
#include "platform/media/video/VideoWriterSettings.h"

namespace ovra::test {

struct ClipSpec {
  int width = 160;
  int height = 120;
  int frames = 48;
  int fps = 24;
  bool audio = true;
  int sampleRate = 22050;
  platform::media::AffineTransform transform;
  bool faststart = true;
  int keyInterval = 12;
  // Size of the pictures handed to the writer (the clip's size when empty).
  QSize pictureSize;
  platform::media::VideoGravity scaling = platform::media::VideoGravity::ResizeAspectFill;
};

// Pumps q (posts from workers) until done() or timeout of real time; true when done.
bool waitUntil(platform::ManualMainQueue& q, const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Lets the shared worker pool finish what it was given and what it posts land on q, until
// both rest; the real-time bound only catches a hang. Stepping the virtual clock after this,
// a decoder or encoder keeps up however busy the machine is. False on a hang.
bool settleWorkers(platform::ManualMainQueue& q);

// Writes a clip of quadrant frames (frame number drawn) and, when asked, a 440 Hz tone, and
// waits for the writer's completion on q.
platform::media::MediaStatus writeClip(platform::ManualMainQueue& q, const std::string& path,
                                       const ClipSpec& spec);

// frames of a 440 Hz sine, half scale, mono, continuing a tone started at sample firstSample;
// its time is firstSample / sampleRate seconds (see clockTime).
platform::media::AudioChunk toneChunk(std::int64_t firstSample, int frames, int sampleRate);

// Index (0..3) of the palette colour nearest to the pixel at p, or -1 when none is close
// (encoding moves colours a little).
int paletteIndexAt(const QImage& image, QPoint p, const platform::media::SyntheticPalette& palette);
// Palette indices at the centres of the four quadrants: top left, top right, bottom left,
// bottom right.
std::vector<int> quadrantsOf(const QImage& image, const platform::media::SyntheticPalette& palette =
                                                      platform::media::SyntheticPalette::back());

std::string readFile(const std::string& path);
bool writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

// Types of the top-level boxes of an MP4, in file order.
std::vector<std::string> topLevelBoxes(const std::string& mp4);
// The matrix of the video track's header box, as stored (16.16 fixed point read as doubles).
std::optional<platform::media::AffineTransform> videoTrackMatrix(const std::string& mp4);
// The MP4 with its video track and sample entry claiming width × height pixels.
std::string withClaimedVideoSize(std::string mp4, int width, int height);

}  // namespace ovra::test
