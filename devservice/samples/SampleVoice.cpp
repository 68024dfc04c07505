// A speech-like clip: a glottal pulse train through vowel formants, in syllables with pauses,
// encoded as AMR-NB 12.2 kbit/s with opencore-amrnb.
#include <opencore-amrnb/interf_enc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>

#include "devservice/samples/Samples.h"

namespace devservice::samples {
namespace {

// Synthesises a voice as raw samples and packs it into an AMR file. voicePcm runs a pulse train
// through three resonators per syllable and stores low byte first, and writeVoice joins the bytes
// again and encodes them block by block. The rate below fixes the filter coefficients, the
// syllable lengths and the block duration together.
constexpr int kRate = 8000;

// Two-pole resonator at frequency f with bandwidth bw (Hz).
struct Resonator {
  Resonator(double f, double bw) {
    // A positive bandwidth keeps r under 1, so the ringing dies out. A wider band gives a smaller
    // r and a faster decay.
    const double r = std::exp(-std::numbers::pi * bw / kRate);
    b1 = 2 * r * std::cos(2 * std::numbers::pi * f / kRate);
    b2 = -r * r;
    // Makes the response to a constant input exactly 1, whatever the formant.
    gain = 1 - b1 - b2;
  }
  double step(double x) {
    const double y = gain * x + b1 * y1 + b2 * y2;
    y2 = y1;
    y1 = y;
    return y;
  }
  double b1, b2, gain, y1 = 0, y2 = 0;
};

// Formant frequencies in Hz, from lowest to highest.
struct Vowel {
  double f1, f2, f3;
};

}  // namespace

std::string voicePcm(double seconds) {
  const Vowel vowels[] = {
      {730, 1090, 2440}, {270, 2290, 3010}, {570, 840, 2410}, {530, 1840, 2480}, {300, 870, 2240}};
  const int total = static_cast<int>(seconds * kRate);
  std::string pcm(static_cast<std::size_t>(total) * 2, '\0');
  double phase = 0;
  const double syllable = 0.42;  // seconds per syllable, a third of it silent
  // One turn per syllable. The inner loop is what advances i.
  for (int i = 0, index = -1; i < total;) {
    const int s = static_cast<int>(i / (syllable * kRate));
    if (s != index) index = s;
    const Vowel v = vowels[index % 5];
    // New filters start from silence for each syllable, while phase carries on. The envelope is
    // zero at that moment, so the restart is not heard.
    Resonator r1(v.f1, 80), r2(v.f2, 120), r3(v.f3, 160);
    const int end = std::min(total, static_cast<int>((index + 1) * syllable * kRate));
    // Taken from the clipped length, so a cut-off last syllable still fades out. A full one has
    // 3360 samples, 2352 of them voiced.
    const int voiced = static_cast<int>((end - i) * 0.7);
    for (int k = 0; i < end; ++i, ++k) {
      const double t = static_cast<double>(i) / kRate;
      const double f0 = 125 + 30 * std::sin(t * 2.1) - 15 * (static_cast<double>(k) / voiced);
      // Adding up the phase lets the pitch drift without jumps in the waveform.
      phase += f0 / kRate;
      if (phase >= 1) phase -= 1;
      // Rosenberg-like pulse: open phase rising and falling, closed phase flat.
      const double pulse =
          phase < 0.4 ? 0.5 * (1 - std::cos(std::numbers::pi * phase / 0.4))
                      : (phase < 0.6 ? std::cos(std::numbers::pi * (phase - 0.4) / 0.4) : 0);
      const double envelope =
          k < voiced ? std::sin(std::numbers::pi * std::min(1.0, static_cast<double>(k) / voiced))
                     : 0;
      const double y = r3.step(r2.step(r1.step(pulse))) * 0.2;
      const double sample = std::clamp(y * envelope * 9000.0, -32000.0, 32000.0);
      const auto v16 = static_cast<std::int16_t>(sample);
      pcm[static_cast<std::size_t>(i) * 2] = static_cast<char>(v16 & 0xff);
      pcm[static_cast<std::size_t>(i) * 2 + 1] = static_cast<char>((v16 >> 8) & 0xff);
    }
  }
  return pcm;
}

std::string writeVoice(const std::string& path) {
  const std::string pcm = voicePcm(3.0);
  void* encoder = Encoder_Interface_init(0);
  if (!encoder) return "Encoder_Interface_init failed";
  // The signature that opens a single-channel narrowband AMR file; frames follow directly.
  std::string out = "#!AMR\n";
  short frame[160];
  unsigned char packed[64];
  // A block is 160 samples, 20 ms, or 320 bytes. Three seconds make 150 blocks; an incomplete last
  // block would be left out.
  for (std::size_t at = 0; at + sizeof frame <= pcm.size(); at += sizeof frame) {
    for (int i = 0; i < 160; ++i) {
      frame[i] = static_cast<short>(static_cast<std::uint8_t>(pcm[at + 2 * i]) |
                                    (static_cast<std::uint8_t>(pcm[at + 2 * i + 1]) << 8));
    }
    const int n = Encoder_Interface_Encode(encoder, MR122, frame, packed, 0);
    if (n <= 0) {
      Encoder_Interface_exit(encoder);
      return "AMR encoding failed";
    }
    out.append(reinterpret_cast<const char*>(packed), static_cast<std::size_t>(n));
  }
  // Released before the file is opened, so the returns below have no encoder to clean up.
  Encoder_Interface_exit(encoder);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return "cannot write " + path;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok ? std::string() : "short write " + path;
}

}  // namespace devservice::samples
