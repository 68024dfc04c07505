/*
 * Converts between 16-bit PCM, WAV bytes and AMR bytes, in memory or from file to file. The file
 * conversions read the source whole under a size cap, run the in-memory conversion and write the
 * target only once that has succeeded, so an error at an earlier stage is returned before the
 * target is touched. Decoding makes two passes over the same frames: validate() checks and counts
 * them, then decode() sizes its buffer from that count and repeats the walk without checks of its
 * own. The asynchronous calls run the same file conversions on the global queue.
 */
#include "platform/media/audio/AmrCodec.h"

#include <array>
#include <memory>
#include <utility>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaFileIo.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/audio/WavFile.h"

extern "C" {
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>
}

namespace ovra::platform::media {

namespace {

// Speech bytes after the table-of-contents byte, by frame type: the eight modes, SID, then
// 9..14 (other codecs' comfort noise and reserved: refused) and 15, no data.
constexpr std::array<int, 16> kFrameSize = {12, 13, 15, 17, 19, 20, 26, 31,
                                            5,  -1, -1, -1, -1, -1, -1, 0};
// One frame decodes to 160 samples of 2 bytes, so 64 MiB of PCM allows 67108864 / 320 = 209715
// frames, about 70 minutes. The file cap below follows as 6 + 209715 * 32 = 6710886 bytes.
constexpr std::int64_t kMaxFrames =
    MediaLimits::kMaxPcmBytes / (AmrCodec::kFrameSamples * sizeof(std::int16_t));
// The largest file that can hold kMaxFrames frames; anything bigger is refused unread.
constexpr std::int64_t kMaxAmrFileBytes =
    static_cast<std::int64_t>(AmrCodec::kMagic.size()) + kMaxFrames * AmrCodec::kFrameBytes122;

// The library hands out its state as a bare void pointer; these deleters let unique_ptr release it
// on every return path, including a failed frame.
struct EncoderDeleter {
  void operator()(void* state) const { Encoder_Interface_exit(state); }
};
struct DecoderDeleter {
  void operator()(void* state) const { Decoder_Interface_exit(state); }
};

}  // namespace

bool AmrCodec::looksLikeAmr(std::string_view bytes) { return bytes.starts_with(kMagic); }

MediaExpected<std::int64_t> AmrCodec::validate(std::string_view amr) {
  if (!looksLikeAmr(amr)) return corruptMedia("not an AMR file");
  std::int64_t frames = 0;
  std::size_t at = kMagic.size();
  while (at < amr.size()) {
    const auto toc = static_cast<unsigned char>(amr[at]);
    // The storage format has no follow-on frames: the F bit is always 0.
    if (toc & 0x80) return corruptMedia("invalid AMR frame header");
    // Bits 3 to 6 hold the frame type. For example 0x3C gives type 7, so 31 speech bytes follow
    // and the next header is 32 bytes on.
    const int size = kFrameSize[(toc >> 3) & 0x0F];
    if (size < 0) return corruptMedia("invalid AMR frame type");
    // The loop condition keeps at below the size, so this unsigned subtraction cannot wrap. It is
    // the number of bytes left after the header.
    if (amr.size() - at - 1 < static_cast<std::size_t>(size))
      return corruptMedia("AMR file cut short");
    at += 1 + static_cast<std::size_t>(size);
    // The file size alone does not bound the PCM: a type 15 frame takes one byte yet still decodes
    // to 160 samples. Counting frames here keeps decode() from allocating past the cap.
    if (++frames > kMaxFrames) return mediaError(MediaErrorKind::TooLarge, "AMR file too long");
  }
  if (frames == 0) return corruptMedia("AMR file without audio");
  return frames;
}

MediaExpected<std::string> AmrCodec::encode(std::span<const std::int16_t> pcm) {
  if (pcm.empty()) return corruptMedia("no audio to encode");
  // Rounds up so that a partial frame counts: 161 samples make (161 + 159) / 160 = 2 frames.
  const auto frames = static_cast<std::int64_t>((pcm.size() + kFrameSamples - 1) / kFrameSamples);
  if (frames > kMaxFrames) return mediaError(MediaErrorKind::TooLarge, "voice clip too long");
  // The argument turns discontinuous transmission off, so silence is coded as full frames too and
  // the fixed size check in the loop holds.
  std::unique_ptr<void, EncoderDeleter> encoder(Encoder_Interface_init(0));
  if (!encoder) return mediaError(MediaErrorKind::Io, "AMR encoder unavailable");

  std::string out(kMagic);
  out.reserve(kMagic.size() + static_cast<std::size_t>(frames) * kFrameBytes122);
  std::array<short, kFrameSamples> speech{};
  std::array<unsigned char, 64> frame{};
  for (std::size_t at = 0; at < pcm.size(); at += kFrameSamples) {
    const std::size_t n = std::min<std::size_t>(kFrameSamples, pcm.size() - at);
    // Clearing on every pass matters for the last one: a short tail would otherwise be followed by
    // samples of the previous frame.
    speech.fill(0);
    std::copy_n(pcm.begin() + static_cast<std::ptrdiff_t>(at), n, speech.begin());
    const int bytes =
        Encoder_Interface_Encode(encoder.get(), MR122, speech.data(), frame.data(), 0);
    if (bytes != kFrameBytes122) return mediaError(MediaErrorKind::Io, "AMR encoding failed");
    out.append(reinterpret_cast<const char*>(frame.data()), static_cast<std::size_t>(bytes));
  }
  return out;
}

MediaExpected<AudioClip> AmrCodec::decode(std::string_view amr) {
  // The loop below relies on this check. It rules out the -1 sizes and cut frames, and its count
  // makes the buffer exactly as long as what the loop writes, 160 samples per frame.
  auto frames = validate(amr);
  if (!frames) return frames.error();
  std::unique_ptr<void, DecoderDeleter> decoder(Decoder_Interface_init());
  if (!decoder) return mediaError(MediaErrorKind::Io, "AMR decoder unavailable");

  AudioClip pcm{format(), {}};
  pcm.samples.resize(static_cast<std::size_t>(*frames) * kFrameSamples);
  // The decoder reads a whole frame of the largest mode; a short last frame is copied into
  // a buffer of that size so it never reads past the file.
  std::array<unsigned char, 1 + 31> frame{};
  short* out = pcm.samples.data();
  std::size_t at = kMagic.size();
  while (at < amr.size()) {
    const auto toc = static_cast<unsigned char>(amr[at]);
    const auto size = static_cast<std::size_t>(1 + kFrameSize[(toc >> 3) & 0x0F]);
    frame.fill(0);
    std::copy_n(amr.begin() + static_cast<std::ptrdiff_t>(at), size, frame.begin());
    // The same decoder state serves all frames in file order, because AMR predicts each frame from
    // earlier ones.
    Decoder_Interface_Decode(decoder.get(), frame.data(), out, 0);
    out += kFrameSamples;
    at += size;
  }
  return pcm;
}

MediaExpected<std::string> AmrCodec::wavToAmr(std::string_view wav) {
  auto pcm = WavFile::decode(wav, format());
  if (!pcm) return pcm.error();
  return encode(pcm->samples);
}

MediaExpected<std::string> AmrCodec::amrToWav(std::string_view amr) {
  auto pcm = decode(amr);
  if (!pcm) return pcm.error();
  return WavFile::encode(pcm->format, pcm->samples);
}

MediaStatus AmrCodec::convertWavToAmr(const std::filesystem::path& wav,
                                      const std::filesystem::path& amr) {
  // The extra 1 MiB leaves room for the header and other chunks around the PCM. This cap applies
  // to the source layout; encode() checks the length again after conversion to 8 kHz mono.
  auto bytes = readMediaFile(wav, MediaLimits::kMaxPcmBytes + (1 << 20));
  if (!bytes) return bytes.error();
  auto encoded = wavToAmr(*bytes);
  if (!encoded) return encoded.error();
  return writeMediaFileAtomically(amr, *encoded);
}

MediaStatus AmrCodec::convertAmrToWav(const std::filesystem::path& amr,
                                      const std::filesystem::path& wav) {
  auto bytes = readMediaFile(amr, kMaxAmrFileBytes);
  if (!bytes) return bytes.error();
  auto decoded = amrToWav(*bytes);
  if (!decoded) return decoded.error();
  return writeMediaFileAtomically(wav, *decoded);
}

namespace {

// Both directions share this through a function pointer. The paths are moved into the task, which
// therefore does not depend on the caller's variables while it runs.
void convertAsync(MediaStatus (*convert)(const std::filesystem::path&,
                                         const std::filesystem::path&),
                  std::filesystem::path from, std::filesystem::path to,
                  AmrCodec::Completion completion) {
  asyncThenMain(
      globalQueue(),
      [convert, from = std::move(from), to = std::move(to)] { return convert(from, to); },
      std::move(completion));
}

}  // namespace

void AmrCodec::convertWavToAmrAsync(std::filesystem::path wav, std::filesystem::path amr,
                                    Completion completion) {
  convertAsync(&convertWavToAmr, std::move(wav), std::move(amr), std::move(completion));
}

void AmrCodec::convertAmrToWavAsync(std::filesystem::path amr, std::filesystem::path wav,
                                    Completion completion) {
  convertAsync(&convertAmrToWav, std::move(amr), std::move(wav), std::move(completion));
}

}  // namespace ovra::platform::media
