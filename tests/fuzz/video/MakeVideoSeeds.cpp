// Writes the seeds of the video fuzz corpus into the folder given: tiny clips from our own
// writer (with and without sound, rotated, movie header first or last), one cut short, and a
// playlist dressed as a video.
//   make-video-seeds tests/fuzz/corpus/video
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/video/VideoWriter.h"

using namespace ovra::platform;
using namespace ovra::platform::media;

namespace {

QImage picture(int w, int h, int n) {
  QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
  // The background changes with the frame number so that successive frames differ: frame 0 is (0,
  // 128, 255), and frame 7 gives 280 % 256 = 24, so (24, 128, 231).
  image.fill(QColor(n * 40 % 256, 128, 255 - n * 40 % 256));
  QPainter p(&image);
  p.fillRect(0, 0, w / 2, h / 2, Qt::red);
  return image;
}

// Writes one clip from start to finish and returns only once the writer has reported its result.
// Frames are stamped at i / 12 s to match the frame rate of 12 set in main, so 8 frames start
// between 0 and 7/12 s.
bool writeClip(ManualMainQueue& q, const std::string& path, VideoWriterSettings s, int frames) {
  std::filesystem::remove(path);
  auto writer = VideoWriter::create(path, s);
  if (!writer || !(*writer)->startWriting()) return false;
  (*writer)->startSession(0);
  for (int i = 0; i < frames; ++i) {
    while (!(*writer)->isReadyForMoreVideo()) q.waitForPosts(std::chrono::milliseconds(1));
    (void)(*writer)->appendVideo(picture(s.width, s.height, i), i / 12.0);
    if (s.hasAudio) {
      AudioChunk chunk;
      chunk.format = {s.audioSampleRate, 1};
      chunk.time = clockTime(i / 12.0);
      // One frame's worth of sound, rounded down: 8000 / 12 gives 666 samples, or 83.25 ms beside
      // a frame of 83.33 ms.
      chunk.samples.assign(static_cast<std::size_t>(s.audioSampleRate / 12), 1000);
      (void)(*writer)->appendAudio(chunk);
    }
  }
  std::optional<MediaStatus> done;
  (*writer)->finishWriting([&](MediaStatus st) { done = st; });
  // The result arrives through the queue, so it has to be drained here. The callback writes to a
  // local by reference, which is one more reason not to leave before it has run.
  while (!done) {
    q.waitForPosts(std::chrono::milliseconds(10));
    q.drain();
  }
  return done->ok();
}

bool save(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string load(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-video-seeds <corpus folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  ManualMainQueue queue;
  // Put in place before the first writer is made, and taken down before the queue itself because
  // locals are destroyed in reverse order.
  ScopedMainQueue scope(queue);
  VideoWriterSettings base;
  base.width = 32;
  base.height = 24;
  base.expectedFrameRate = 12;
  base.maxKeyFrameInterval = 4;
  base.averageBitRate = 50'000;
  struct Seed {
    const char* name;
    VideoWriterSettings settings;
  };
  VideoWriterSettings sound = base;
  sound.hasAudio = true;
  sound.audioSampleRate = 8000;
  VideoWriterSettings rotated = base;
  // The 32 and 24 repeat base.width and base.height; change them together.
  rotated.transform = AffineTransform::rotation(90, 32, 24);
  VideoWriterSettings plain = base;
  plain.optimizeForNetworkUse = false;
  plain.profile = H264Profile::Baseline;
  const Seed seeds[] = {
      {"clip.mp4", base}, {"sound.mp4", sound}, {"rotated.mp4", rotated}, {"plain.mp4", plain}};
  for (const Seed& s : seeds) {
    if (!writeClip(queue, (dir / s.name).string(), s.settings, 8)) {
      std::fprintf(stderr, "could not write %s\n", s.name);
      return 1;
    }
  }
  // Needs sound.mp4 from the loop above. Its first half becomes the cut seed.
  const std::string whole = load(dir / "sound.mp4");
  // The playlist names clip.mp4, which lies in the same folder, so a demuxer that followed the
  // entry would find a real file.
  if (!save(dir / "cut.mp4", whole.substr(0, whole.size() / 2)) ||
      !save(dir / "playlist.mp4",
            "#EXTM3U\n#EXT-X-TARGETDURATION:1\n#EXTINF:1.0,\nclip.mp4\n"
            "#EXT-X-ENDLIST\n")) {
    return 1;
  }
  return 0;
}
