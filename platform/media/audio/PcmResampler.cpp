/*
 * Converts interleaved PCM to 16-bit samples at a chosen rate and channel count, using one
 * libswresample context per converter. create() checks the layouts and sets up the context;
 * convert() may then be called repeatedly, and flush() fetches the samples still held inside. Both
 * append to the caller's vector and go through run(), except when the layouts already match and
 * the bytes are just copied. The context carries state from call to call, so input must arrive in
 * stream order.
 */
#include "platform/media/audio/PcmResampler.h"

#include <cstring>
#include <utility>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include "platform/media/MediaLimits.h"

namespace ovra::platform::media {

namespace {

// Input is fed in slices, so one call never asks swresample for a huge buffer at once.
constexpr std::int64_t kSliceFrames = 16384;

// S24 maps to the 32-bit format because run() has repacked those samples by the time the context
// reads them.
AVSampleFormat avFormat(PcmSampleFormat format) {
  switch (format) {
    case PcmSampleFormat::U8:
      return AV_SAMPLE_FMT_U8;
    case PcmSampleFormat::S16:
      return AV_SAMPLE_FMT_S16;
    case PcmSampleFormat::S24:  // widened to 32 bits before swresample sees it
    case PcmSampleFormat::S32:
      return AV_SAMPLE_FMT_S32;
    case PcmSampleFormat::F32:
      return AV_SAMPLE_FMT_FLT;
    case PcmSampleFormat::F64:
      return AV_SAMPLE_FMT_DBL;
  }
  return AV_SAMPLE_FMT_NONE;
}

struct SwrDeleter {
  // swr_free takes the address of a pointer in order to null it; here that is the local parameter.
  void operator()(SwrContext* context) const { swr_free(&context); }
};

}  // namespace

// Gives the packed size in the caller's data, so S24 counts 3 bytes here although it is converted
// as 4. A stereo S24 frame is thus 6 bytes.
int bytesPerSample(PcmSampleFormat format) {
  switch (format) {
    case PcmSampleFormat::U8:
      return 1;
    case PcmSampleFormat::S16:
      return 2;
    case PcmSampleFormat::S24:
      return 3;
    case PcmSampleFormat::S32:
    case PcmSampleFormat::F32:
      return 4;
    case PcmSampleFormat::F64:
      return 8;
  }
  return 0;
}

struct PcmResampler::Impl {
  std::unique_ptr<SwrContext, SwrDeleter> context;
  // Kept between calls so its memory is reused from slice to slice.
  std::vector<std::uint8_t> widened;  // S24 input as S32
};

PcmResampler::PcmResampler(PcmLayout from, AudioFormat to, std::unique_ptr<Impl> impl)
    : from_(from), to_(to), impl_(std::move(impl)) {
  // The output is always 16-bit, so only S16 input with equal rate and channel count can be copied
  // unchanged.
  passthrough_ = from_.sampleFormat == PcmSampleFormat::S16 && from_.sampleRate == to_.sampleRate &&
                 from_.channels == to_.channels;
}

// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
PcmResampler::~PcmResampler() = default;

MediaExpected<std::unique_ptr<PcmResampler>> PcmResampler::create(const PcmLayout& from,
                                                                  const AudioFormat& to) {
  auto inRange = [](int rate, int channels) {
    return rate > 0 && rate <= MediaLimits::kMaxAudioRate && channels > 0 &&
           channels <= MediaLimits::kMaxAudioChannels;
  };
  // Checks both sides before any allocation; zero or negative rates and channel counts are turned
  // away along with values above the limits.
  if (!inRange(from.sampleRate, from.channels) || !inRange(to.sampleRate, to.channels)) {
    return mediaError(MediaErrorKind::Unsupported, "unsupported PCM layout");
  }
  auto impl = std::make_unique<Impl>();
  AVChannelLayout inLayout;
  AVChannelLayout outLayout;
  av_channel_layout_default(&inLayout, from.channels);
  av_channel_layout_default(&outLayout, to.channels);
  SwrContext* raw = nullptr;
  int rc = swr_alloc_set_opts2(&raw, &outLayout, AV_SAMPLE_FMT_S16, to.sampleRate, &inLayout,
                               avFormat(from.sampleFormat), from.sampleRate, 0, nullptr);
  // Ownership is taken before the result is checked, so each return below frees the context.
  impl->context.reset(raw);
  // The context has its own copies of the layouts, so these can be released whether or not the
  // setup worked.
  av_channel_layout_uninit(&inLayout);
  av_channel_layout_uninit(&outLayout);
  if (rc < 0 || !impl->context || swr_init(impl->context.get()) < 0) {
    return mediaError(MediaErrorKind::Unsupported, "PCM conversion unavailable");
  }
  return std::unique_ptr<PcmResampler>(new PcmResampler(from, to, std::move(impl)));
}

MediaStatus PcmResampler::convert(const std::uint8_t* data, std::int64_t frames,
                                  std::vector<std::int16_t>& out) {
  if (frames <= 0) return {};
  if (data == nullptr) return mediaError(MediaErrorKind::Corrupt, "no PCM data");
  if (passthrough_) {
    // New samples go after what the vector already holds, so one vector can collect many calls.
    const std::size_t old = out.size();
    out.resize(old + static_cast<std::size_t>(frames * to_.channels));
    std::memcpy(out.data() + old, data, static_cast<std::size_t>(frames * to_.bytesPerFrame()));
    return {};
  }
  const int inFrameBytes = from_.bytesPerFrame();
  for (std::int64_t done = 0; done < frames; done += kSliceFrames) {
    // 40000 frames are fed as 16384, 16384 and 7232. The limit also keeps the frame count well
    // inside the int that swresample takes. If a slice fails, output from earlier slices stays in
    // the vector.
    const std::int64_t slice = std::min(kSliceFrames, frames - done);
    if (auto status = run(data + done * inFrameBytes, slice, out); !status) return status;
  }
  return {};
}

MediaStatus PcmResampler::flush(std::vector<std::int16_t>& out) {
  // A plain copy holds nothing back, so there is nothing to fetch.
  if (passthrough_) return {};
  return run(nullptr, 0, out);
}

// Feeds one slice to the context, or drains it when data is null. The vector is grown to the
// largest possible output, filled, then cut to the frames really made; a failed conversion
// restores its old length.
MediaStatus PcmResampler::run(const std::uint8_t* data, std::int64_t frames,
                              std::vector<std::int16_t>& out) {
  SwrContext* context = impl_->context.get();
  const std::uint8_t* input = data;
  if (data != nullptr && from_.sampleFormat == PcmSampleFormat::S24) {
    const std::int64_t samples = frames * from_.channels;
    impl_->widened.resize(static_cast<std::size_t>(samples * 4));
    for (std::int64_t i = 0; i < samples; ++i) {
      const std::uint8_t* s = data + i * 3;
      std::uint8_t* d = impl_->widened.data() + i * 4;
      // The three bytes become the upper three of a little-endian 32-bit value: 01 02 03 turns
      // into 00 01 02 03, the sample times 256. The sign bit lands in the top bit, so negative
      // samples stay negative.
      d[0] = 0;
      d[1] = s[0];
      d[2] = s[1];
      d[3] = s[2];
    }
    input = impl_->widened.data();
  }
  // An upper bound that includes samples the context has buffered, so the output of this call
  // fits.
  const int room = swr_get_out_samples(context, static_cast<int>(frames));
  if (room < 0) return mediaError(MediaErrorKind::Corrupt, "PCM conversion failed");
  if (room == 0) return {};
  const std::size_t old = out.size();
  out.resize(old + static_cast<std::size_t>(room) * static_cast<std::size_t>(to_.channels));
  auto* outPtr = reinterpret_cast<std::uint8_t*>(out.data() + old);
  const std::uint8_t* inPtr = input;
  // Interleaved audio is a single plane, so the address of one pointer serves as the plane array.
  // A null input tells swresample to drain its buffer.
  const int made =
      swr_convert(context, &outPtr, room, input ? &inPtr : nullptr, static_cast<int>(frames));
  if (made < 0) {
    out.resize(old);
    return mediaError(MediaErrorKind::Corrupt, "PCM conversion failed");
  }
  out.resize(old + static_cast<std::size_t>(made) * static_cast<std::size_t>(to_.channels));
  return {};
}

MediaExpected<std::vector<std::int16_t>> PcmResampler::convertAll(const PcmLayout& from,
                                                                  const AudioFormat& to,
                                                                  const std::uint8_t* data,
                                                                  std::int64_t frames) {
  auto resampler = create(from, to);
  if (!resampler) return resampler.error();
  std::vector<std::int16_t> out;
  if (auto status = (*resampler)->convert(data, frames, out); !status) return status.error();
  // Without the flush the end of the sound, still held in the filter, would be missing.
  if (auto status = (*resampler)->flush(out); !status) return status.error();
  return out;
}

}  // namespace ovra::platform::media
