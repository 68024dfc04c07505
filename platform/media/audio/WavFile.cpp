/*
 * Turns RIFF/WAVE bytes into PCM clips and back. parse() checks the outer size, walks the chunks
 * and returns the layout and the place of the samples without copying them; decode() builds on it,
 * checks the size of the result and lets PcmResampler convert. encode() writes header() and then
 * the samples. Numbers are read and written byte by byte as little-endian, so the host's byte
 * order does not matter.
 */
#include "platform/media/audio/WavFile.h"

#include <cstring>
#include <optional>

#include "platform/media/MediaLimits.h"

namespace ovra::platform::media {

namespace {

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// Bytes 2..15 of the KSDATAFORMAT_SUBTYPE GUIDs of PCM and float.
constexpr unsigned char kSubformatTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                              0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The caller must have checked that at + 1 is inside b. The casts to unsigned char stop bytes
// above 0x7F from sign-extending; 0x40 0x1F reads as 0x1F40, or 8000.
std::uint16_t u16(std::string_view b, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                    static_cast<unsigned char>(b[at + 1]) << 8);
}

std::uint32_t u32(std::string_view b, std::size_t at) {
  return static_cast<std::uint32_t>(u16(b, at)) | static_cast<std::uint32_t>(u16(b, at + 2)) << 16;
}

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::optional<PcmSampleFormat> sampleFormat(std::uint16_t tag, int bits) {
  if (tag == kFormatPcm) {
    switch (bits) {
      case 8:
        return PcmSampleFormat::U8;
      case 16:
        return PcmSampleFormat::S16;
      case 24:
        return PcmSampleFormat::S24;
      case 32:
        return PcmSampleFormat::S32;
      default:
        return std::nullopt;
    }
  }
  if (tag == kFormatFloat && bits == 32) return PcmSampleFormat::F32;
  if (tag == kFormatFloat && bits == 64) return PcmSampleFormat::F64;
  return std::nullopt;
}

// The "fmt " chunk's body: the layout, or why it is unusable.
MediaExpected<PcmLayout> parseFormat(std::string_view fmt) {
  // Covers the fixed fields read below, the last of which ends at byte 16.
  if (fmt.size() < 16) return corruptMedia("WAV format chunk too short");
  std::uint16_t tag = u16(fmt, 0);
  const int channels = u16(fmt, 2);
  const std::uint32_t rate = u32(fmt, 4);
  const int blockAlign = u16(fmt, 12);
  const int bits = u16(fmt, 14);
  if (tag == kFormatExtensible) {
    // 16 fixed bytes, a 2-byte extension size and 22 bytes of extension make 40. The subformat
    // GUID fills bytes 24 to 39.
    if (fmt.size() < 40 || u16(fmt, 16) < 22)
      return corruptMedia("WAV extensible format too short");
    if (std::memcmp(fmt.data() + 26, kSubformatTail, sizeof kSubformatTail) != 0) {
      return mediaError(MediaErrorKind::Unsupported, "WAV subformat unsupported");
    }
    // The GUID's first two bytes hold the real encoding, so from here an extensible file is
    // treated like a plain one.
    tag = u16(fmt, 24);
  }
  // Later code divides by the frame size and the rate, so neither may be zero.
  if (channels == 0 || rate == 0) return corruptMedia("WAV format without channels or rate");
  if (channels > MediaLimits::kMaxAudioChannels || rate > MediaLimits::kMaxAudioRate) {
    return mediaError(MediaErrorKind::Unsupported, "WAV layout unsupported");
  }
  auto format = sampleFormat(tag, bits);
  if (!format) return mediaError(MediaErrorKind::Unsupported, "WAV encoding unsupported");
  PcmLayout layout{*format, static_cast<int>(rate), channels};
  // For 16-bit stereo this must be 4. Frames are counted with the computed size, so a file that
  // states another one would be cut at the wrong places.
  if (blockAlign != layout.bytesPerFrame())
    return corruptMedia("WAV block size contradicts format");
  return layout;
}

}  // namespace

bool WavFile::looksLikeWav(std::string_view bytes) {
  return bytes.size() >= 12 && bytes.substr(0, 4) == "RIFF" && bytes.substr(8, 4) == "WAVE";
}

MediaExpected<WavInfo> WavFile::parse(std::string_view bytes) {
  if (!looksLikeWav(bytes)) return corruptMedia("not a WAV file");
  // Added in 64 bits: a size of 0xFFFFFFFF plus 8 would wrap to 7 in 32 bits and pass the check
  // below.
  const std::uint64_t riffEnd = std::uint64_t{u32(bytes, 4)} + 8;
  if (riffEnd > bytes.size()) return corruptMedia("WAV file cut short");
  // Bytes after the RIFF chunk are ignored.
  const std::string_view body = bytes.substr(0, static_cast<std::size_t>(riffEnd));

  std::optional<PcmLayout> layout;
  std::size_t at = 12;
  while (at + 8 <= body.size()) {
    const std::string_view id = body.substr(at, 4);
    const std::uint64_t size = u32(body, at + 4);
    const std::size_t start = at + 8;
    // Compared by subtraction, which cannot wrap because the loop condition guarantees start <=
    // body.size().
    if (size > body.size() - start) return corruptMedia("WAV chunk runs past the end");
    const std::string_view chunk = body.substr(start, static_cast<std::size_t>(size));
    if (id == "fmt ") {
      if (layout) return corruptMedia("WAV file with two format chunks");
      auto parsed = parseFormat(chunk);
      if (!parsed) return parsed.error();
      layout = *parsed;
    } else if (id == "data") {
      if (!layout) return corruptMedia("WAV data before its format");
      WavInfo info;
      info.layout = *layout;
      // An incomplete last frame is dropped: 1001 bytes of 16-bit mono give 500 frames and 1000
      // data bytes.
      info.frames = static_cast<std::int64_t>(chunk.size()) / layout->bytesPerFrame();
      info.dataOffset = start;
      info.dataBytes = static_cast<std::size_t>(info.frames) * layout->bytesPerFrame();
      if (static_cast<std::int64_t>(info.dataBytes) > MediaLimits::kMaxPcmBytes) {
        return mediaError(MediaErrorKind::TooLarge, "WAV data too large");
      }
      // The first data chunk ends the walk, so chunks after it are not examined.
      return info;
    }
    // Chunks start at even offsets, so an odd size is followed by a pad byte: a 5-byte chunk takes
    // up 6.
    at = start + static_cast<std::size_t>(size) + (size & 1);
  }
  return corruptMedia(layout ? "WAV file without data" : "WAV file without format");
}

MediaExpected<AudioClip> WavFile::decode(std::string_view bytes) {
  auto info = parse(bytes);
  if (!info) return info.error();
  return decode(bytes, {info->layout.sampleRate, info->layout.channels});
}

MediaExpected<AudioClip> WavFile::decode(std::string_view bytes, const AudioFormat& format) {
  auto info = parse(bytes);
  if (!info) return info.error();
  // The converted clip is capped too: 8-bit mono at 8 kHz doubles on the way to 48 kHz stereo
  // and beyond.
  const long double outFrames =
      static_cast<long double>(info->frames) * format.sampleRate / info->layout.sampleRate;
  // Checked before converting, in floating point so that the product cannot overflow an integer.
  if (outFrames * format.bytesPerFrame() > MediaLimits::kMaxPcmBytes) {
    return mediaError(MediaErrorKind::TooLarge, "decoded WAV too large");
  }
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data() + info->dataOffset);
  auto samples = PcmResampler::convertAll(info->layout, format, data, info->frames);
  if (!samples) return samples.error();
  return AudioClip{format, std::move(*samples)};
}

std::string WavFile::header(const AudioFormat& format, std::uint32_t dataBytes) {
  std::string out;
  out.reserve(kHeaderBytes);
  out += "RIFF";
  // The RIFF size leaves out its own 8 bytes, so it is the 44-byte header less 8 plus the data:
  // 1600 bytes of samples give 1636.
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, kFormatPcm);
  put16(out, static_cast<std::uint32_t>(format.channels));
  put32(out, static_cast<std::uint32_t>(format.sampleRate));
  // Bytes per second, then bytes per frame: 8 kHz mono gives 16000 and 2.
  put32(out, static_cast<std::uint32_t>(format.sampleRate * format.bytesPerFrame()));
  put16(out, static_cast<std::uint32_t>(format.bytesPerFrame()));
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  return out;
}

std::string WavFile::encode(const AudioFormat& format, std::span<const std::int16_t> samples) {
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  std::string out = header(format, dataBytes);
  out.reserve(kHeaderBytes + dataBytes);
  // The cast keeps the two's complement bits, so -2 becomes 0xFFFE and is stored as FE FF.
  for (std::int16_t s : samples) put16(out, static_cast<std::uint16_t>(s));
  return out;
}

}  // namespace ovra::platform::media
