// Conversion of the PCM layouts WAV files and devices bring to 16-bit interleaved.
#include "platform/media/audio/PcmResampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace ovra::platform::media {
namespace {

// One second of a 400 Hz sine at half scale in layout, as raw little-endian bytes.
std::vector<std::uint8_t> sine(const PcmLayout& layout) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < layout.sampleRate; ++i) {
    const double v = 0.5 * std::sin(2 * std::numbers::pi * 400 * i / layout.sampleRate);
    // Every channel gets the same value, so a mixdown that averages keeps the RMS at 0.354, while
    // one that adds would double it to about 0.707.
    for (int c = 0; c < layout.channels; ++c) {
      auto put = [&](auto x) {
        // Copies the value in the host's memory order, which gives little-endian samples on a
        // little-endian host.
        const auto* p = reinterpret_cast<const std::uint8_t*>(&x);
        bytes.insert(bytes.end(), p, p + sizeof(x));
      };
      switch (layout.sampleFormat) {
        case PcmSampleFormat::U8:
          // Unsigned 8-bit audio is centred on 128, so silence is 128 and the half-scale peak
          // about 192.
          put(static_cast<std::uint8_t>(std::lround(128 + v * 127)));
          break;
        case PcmSampleFormat::S16:
          put(static_cast<std::int16_t>(std::lround(v * 32767)));
          break;
        case PcmSampleFormat::S24: {
          const auto s = static_cast<std::int32_t>(std::lround(v * 8388607));
          // There is no 24-bit integer type, so the low three bytes are written by hand, lowest
          // first. Negative values keep their two's complement form: -1 becomes FF FF FF.
          for (int b = 0; b < 3; ++b) bytes.push_back(static_cast<std::uint8_t>(s >> (8 * b)));
          break;
        }
        case PcmSampleFormat::S32:
          put(static_cast<std::int32_t>(std::lround(v * 2147483647.0)));
          break;
        case PcmSampleFormat::F32:
          put(static_cast<float>(v));
          break;
        case PcmSampleFormat::F64:
          put(v);
          break;
      }
    }
  }
  return bytes;
}

TEST(PcmResampler, CommonLayoutsBecomeOneSecondOfVoicePcmAtTheSameLevel) {
  const PcmLayout layouts[] = {
      {PcmSampleFormat::S16, 8000, 1},  {PcmSampleFormat::U8, 8000, 1},
      {PcmSampleFormat::S24, 16000, 1}, {PcmSampleFormat::S32, 22050, 2},
      {PcmSampleFormat::F32, 44100, 2}, {PcmSampleFormat::F64, 48000, 1},
  };
  for (const PcmLayout& layout : layouts) {
    SCOPED_TRACE(::testing::Message() << static_cast<int>(layout.sampleFormat) << " "
                                      << layout.sampleRate << "x" << layout.channels);
    const auto bytes = sine(layout);
    // The last argument counts frames, not bytes or samples, so passing the sample rate means one
    // second whatever the channel count.
    auto pcm = PcmResampler::convertAll(layout, {8000, 1}, bytes.data(), layout.sampleRate);
    ASSERT_TRUE(pcm) << pcm.error().message;
    EXPECT_NEAR(static_cast<double>(pcm->size()), 8000, 16);
    double sumSquares = 0;
    // Leaves out 400 samples (50 ms) at each end, where a resampling filter has no full signal to
    // work on. That is why the mean divides by size() - 800. Writing i + 400 on the left avoids an
    // unsigned wrap if the result is short.
    for (std::size_t i = 400; i + 400 < pcm->size(); ++i)
      sumSquares += double((*pcm)[i]) * (*pcm)[i];
    const double rms = std::sqrt(sumSquares / (pcm->size() - 800)) / 32767;
    // Half-scale sine: RMS 0.354. Stereo is mixed down, not summed into clipping.
    EXPECT_NEAR(rms, 0.354, 0.03);
  }
}

TEST(PcmResampler, SameLayoutIsCopiedUnchanged) {
  auto r = PcmResampler::create({PcmSampleFormat::S16, 8000, 1}, {8000, 1});
  ASSERT_TRUE(r);
  EXPECT_TRUE((*r)->passthrough());
  // Both 16-bit extremes are included, since a detour through scaling or clamping could alter
  // them.
  const std::int16_t in[] = {1, -2, 32767, -32768};
  std::vector<std::int16_t> out;
  // The input is mono, so 4 frames are 4 samples, or 8 bytes.
  ASSERT_TRUE((*r)->convert(reinterpret_cast<const std::uint8_t*>(in), 4, out));
  EXPECT_EQ(out, (std::vector<std::int16_t>{1, -2, 32767, -32768}));
}

TEST(PcmResampler, RefusesLayoutsOutOfRange) {
  // Each layout breaks one limit and is otherwise ordinary: a rate of 0, no channels, 9 channels,
  // and a rate of a million.
  for (const PcmLayout& from :
       {PcmLayout{PcmSampleFormat::S16, 0, 1}, PcmLayout{PcmSampleFormat::S16, 8000, 0},
        PcmLayout{PcmSampleFormat::S16, 8000, 9}, PcmLayout{PcmSampleFormat::F32, 1'000'000, 1}}) {
    EXPECT_EQ(PcmResampler::create(from, {8000, 1}).error().kind, MediaErrorKind::Unsupported);
  }
}

}  // namespace
}  // namespace ovra::platform::media
