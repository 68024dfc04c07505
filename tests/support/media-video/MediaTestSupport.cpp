/*
 * Generates small test clips, recognises their pictures after processing, and reads or patches the
 * MP4 files directly. writeClip() feeds synthetic pictures and a tone through VideoWriter frame by
 * frame; quadrantsOf() later tells which palette colour sits in each quarter of a decoded picture.
 * The MP4 helpers walk the box tree over a string holding the whole file, with all offsets counted
 * from its start, so a box found by one helper can be passed to the next.
 */
#include "tests/support/media-video/MediaTestSupport.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <numbers>
#include <sstream>
#include <thread>

#include "platform/media/video/VideoWriter.h"
#include "tests/support/foundation/QueueWaits.h"

namespace ovra::test {

using namespace platform::media;

namespace {

// Covers the bytes from start up to, but not including, end.
struct Box {
  std::size_t start = 0;    // of the header
  std::size_t content = 0;  // first byte after the header
  std::size_t end = 0;
  std::string type;
};

// The casts through unsigned char stop bytes from 0x80 up being sign-extended. The caller makes
// sure that four bytes exist at the offset.
std::uint32_t be32(const std::string& s, std::size_t at) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

void putBe16(std::string& s, std::size_t at, std::uint32_t v) {
  s[at] = static_cast<char>((v >> 8) & 0xff);
  s[at + 1] = static_cast<char>(v & 0xff);
}

void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xff);
}

// Lists the sibling boxes in a range without descending. A size of 1 means that a 64-bit size
// follows the type, and 0 means that the box runs to the end of the range. A size below 8 or past
// the end stops the walk, keeping the boxes found so far.
std::vector<Box> boxes(const std::string& s, std::size_t from, std::size_t to) {
  std::vector<Box> out;
  std::size_t at = from;
  while (at + 8 <= to) {
    Box b;
    b.start = at;
    std::uint64_t size = be32(s, at);
    b.type = s.substr(at + 4, 4);
    b.content = at + 8;
    if (size == 1 && at + 16 <= to) {
      size = (static_cast<std::uint64_t>(be32(s, at + 8)) << 32) | be32(s, at + 12);
      b.content = at + 16;
    } else if (size == 0) {
      size = to - at;
    }
    if (size < 8 || at + size > to) break;
    b.end = at + size;
    out.push_back(b);
    at = b.end;
  }
  return out;
}

// Finds the first direct child only. The parent's children must start right at its content, which
// is not so for stsd.
std::optional<Box> child(const std::string& s, const Box& parent, const std::string& type) {
  for (const Box& b : boxes(s, parent.content, parent.end)) {
    if (b.type == type) return b;
  }
  return std::nullopt;
}

// The video trak (its handler is "vide").
std::optional<Box> videoTrak(const std::string& s) {
  for (const Box& top : boxes(s, 0, s.size())) {
    if (top.type != "moov") continue;
    for (const Box& trak : boxes(s, top.content, top.end)) {
      if (trak.type != "trak") continue;
      auto mdia = child(s, trak, "mdia");
      if (!mdia) continue;
      auto hdlr = child(s, *mdia, "hdlr");
      // The handler type follows 4 bytes of version and flags and 4 reserved bytes.
      if (hdlr && s.substr(hdlr->content + 8, 4) == "vide") return trak;
    }
  }
  return std::nullopt;
}

// Version 1 has 64-bit creation time, modification time and duration, 4 bytes more for each: 40 +
// 3 * 4 = 52.
std::size_t matrixOffset(const std::string& s, const Box& tkhd) {
  const bool v1 = static_cast<unsigned char>(s[tkhd.content]) == 1;
  return tkhd.content + (v1 ? 52 : 40);
}

}  // namespace

bool waitUntil(platform::ManualMainQueue& q, const std::function<bool()>& done,
               std::chrono::milliseconds timeout) {
  return pumpUntil(q, done, timeout);
}

bool settleWorkers(platform::ManualMainQueue& q) { return settlePool(q); }

MediaStatus writeClip(platform::ManualMainQueue& q, const std::string& path, const ClipSpec& spec) {
  VideoWriterSettings settings;
  settings.width = spec.width;
  settings.height = spec.height;
  settings.expectedFrameRate = spec.fps;
  settings.maxKeyFrameInterval = spec.keyInterval;
  settings.averageBitRate = 400'000;
  settings.transform = spec.transform;
  settings.hasAudio = spec.audio;
  settings.audioSampleRate = spec.sampleRate;
  settings.audioChannels = 1;
  settings.audioBitRatePerChannel = 32000;
  settings.optimizeForNetworkUse = spec.faststart;
  settings.scalingMode = spec.scaling;
  auto writer = VideoWriter::create(path, settings);
  if (!writer) return writer.error();
  if (auto s = (*writer)->startWriting(); !s) return s;
  (*writer)->startSession(0);
  const QSize pictureSize =
      spec.pictureSize.isEmpty() ? QSize(spec.width, spec.height) : spec.pictureSize;
  // Whole samples only: 44100 / 30 is 1470, while 44100 / 24 drops half a sample. Chunks still
  // join without gaps, since each starts at i * samplesPerFrame.
  const int samplesPerFrame = spec.sampleRate / spec.fps;
  for (int i = 0; i < spec.frames; ++i) {
    // The writer asks live sources to wait; a generated clip just waits for it.
    while (!(*writer)->isReadyForMoreVideo() || (spec.audio && !(*writer)->isReadyForMoreAudio())) {
      // A writer that has left the Writing state might never be ready again, so its error ends the
      // wait.
      if ((*writer)->status() != VideoWriter::Status::Writing) return (*writer)->error();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double t = static_cast<double>(i) / spec.fps;
    QImage picture = syntheticQuadrants(pictureSize, i, SyntheticPalette::back());
    if (spec.pictureSize.isValid() && pictureSize.width() > spec.width) {
      // Margins the aspect-fill crop must remove.
      QImage framed(pictureSize, QImage::Format_ARGB32_Premultiplied);
      framed.fill(QColor(255, 0, 255));
      // The width that matches the clip's shape is kept, and half of the rest is margin on each
      // side. For a 640x240 picture and a 320x240 clip that is (640 - 320) / 2 = 160; a 640x480
      // picture gets 0. The picture must not be narrower in proportion than the clip.
      const int margin =
          (pictureSize.width() - pictureSize.height() * spec.width / spec.height) / 2;
      QImage inner =
          syntheticQuadrants(QSize(pictureSize.width() - 2 * margin, pictureSize.height()), i,
                             SyntheticPalette::back());
      for (int y = 0; y < inner.height(); ++y) {
        std::memcpy(framed.scanLine(y) + margin * 4, inner.constScanLine(y),
                    static_cast<std::size_t>(inner.width()) * 4);
      }
      picture = framed;
    }
    if (auto s = (*writer)->appendVideo(picture, t); !s) return s;
    if (spec.audio) {
      if (auto s = (*writer)->appendAudio(toneChunk(static_cast<std::int64_t>(i) * samplesPerFrame,
                                                    samplesPerFrame, spec.sampleRate));
          !s)
        return s;
    }
  }
  // Stays empty until the callback runs, which tells a writer that is still busy from one that
  // failed.
  std::optional<MediaStatus> result;
  (*writer)->finishWriting([&](MediaStatus s) { result = s; });
  if (!waitUntil(q, [&] { return result.has_value(); })) {
    return mediaError(MediaErrorKind::Io, "the writer did not finish in time");
  }
  return *result;
}

// A 440 Hz sine at half of full scale. The phase comes from the absolute sample number, so
// consecutive chunks continue the same wave without a click.
AudioChunk toneChunk(std::int64_t firstSample, int frames, int sampleRate) {
  AudioChunk chunk;
  chunk.format = AudioFormat{sampleRate, 1};
  chunk.firstFrame = firstSample;
  chunk.time = clockTime(static_cast<double>(firstSample) / sampleRate);
  chunk.samples.resize(static_cast<std::size_t>(frames));
  const double step = 2 * std::numbers::pi * 440.0 / sampleRate;
  for (int i = 0; i < frames; ++i) {
    chunk.samples[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(
        std::lround(0.5 * 32767 * std::sin(step * static_cast<double>(firstSample + i))));
  }
  return chunk;
}

// Picks the nearest palette colour by squared RGB distance, with room for the shifts of lossy
// coding. The limit is 10800: differences of 20, 30 and 10 sum to 1400 and match, while 100, 50
// and 0 sum to 12500 and give -1. So does a point outside the image.
int paletteIndexAt(const QImage& image, QPoint p, const SyntheticPalette& palette) {
  if (!image.rect().contains(p)) return -1;
  const QColor c = image.pixelColor(p);
  int best = -1;
  int bestDistance = 1 << 30;
  for (int i = 0; i < 4; ++i) {
    const QColor& q = palette.quadrants[static_cast<std::size_t>(i)];
    const int dr = c.red() - q.red(), dg = c.green() - q.green(), db = c.blue() - q.blue();
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return bestDistance < 60 * 60 * 3 ? best : -1;
}

// Samples the middle of each quarter, away from blurred edges, in the order top left, top right,
// bottom left, bottom right. A rotation or mirroring shows as a changed order.
std::vector<int> quadrantsOf(const QImage& image, const SyntheticPalette& palette) {
  const int w = image.width(), h = image.height();
  return {paletteIndexAt(image, QPoint(w / 4, h / 4), palette),
          paletteIndexAt(image, QPoint(3 * w / 4, h / 4), palette),
          paletteIndexAt(image, QPoint(w / 4, 3 * h / 4), palette),
          paletteIndexAt(image, QPoint(3 * w / 4, 3 * h / 4), palette)};
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

bool writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// lstat does not follow links, so a dangling symbolic link counts as existing.
bool fileExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> topLevelBoxes(const std::string& mp4) {
  std::vector<std::string> out;
  for (const Box& b : boxes(mp4, 0, mp4.size())) out.push_back(b.type);
  return out;
}

std::optional<AffineTransform> videoTrackMatrix(const std::string& mp4) {
  auto trak = videoTrak(mp4);
  if (!trak) return std::nullopt;
  auto tkhd = child(mp4, *trak, "tkhd");
  if (!tkhd) return std::nullopt;
  const std::size_t m = matrixOffset(mp4, *tkhd);
  // Entries are signed 16.16 fixed point: 0x00010000 is 1.0 and 0xFFFF0000 is -1.0, hence the
  // signed cast. Entries 2, 5 and 8 form the matrix's constant column and are left out.
  auto fixed = [&](std::size_t i) {
    return static_cast<double>(static_cast<std::int32_t>(be32(mp4, m + 4 * i))) / 65536.0;
  };
  return AffineTransform{fixed(0), fixed(1), fixed(3), fixed(4), fixed(6), fixed(7)};
}

// Changes only the sizes the headers state; the coded frames stay as they are. Bytes are
// overwritten in place, so box offsets remain valid throughout. Width and height must fit in 16
// bits. Without a video track the file comes back unchanged.
std::string withClaimedVideoSize(std::string mp4, int width, int height) {
  auto trak = videoTrak(mp4);
  if (!trak) return mp4;
  if (auto tkhd = child(mp4, *trak, "tkhd")) {
    const std::size_t m = matrixOffset(mp4, *tkhd);
    // The track size follows the 36 bytes of the matrix, also in 16.16 form, so 640 is stored as
    // 640 << 16.
    putBe32(mp4, m + 36, static_cast<std::uint32_t>(width) << 16);
    putBe32(mp4, m + 40, static_cast<std::uint32_t>(height) << 16);
  }
  auto mdia = child(mp4, *trak, "mdia");
  auto minf = mdia ? child(mp4, *mdia, "minf") : std::nullopt;
  auto stbl = minf ? child(mp4, *minf, "stbl") : std::nullopt;
  auto stsd = stbl ? child(mp4, *stbl, "stsd") : std::nullopt;
  if (stsd) {
    // Sample entries follow the version, flags and entry count.
    for (const Box& entry : boxes(mp4, stsd->content + 8, stsd->end)) {
      // In a video sample entry 24 bytes of other fields come before the 16-bit width and height.
      putBe16(mp4, entry.content + 24, static_cast<std::uint32_t>(width));
      putBe16(mp4, entry.content + 26, static_cast<std::uint32_t>(height));
    }
  }
  return mp4;
}

}  // namespace ovra::test
