// Audio the tests and the fuzz seeds make themselves: sine PCM, its level, WAV files of
// other layouts written field by field (so they can lie), and a Qt application scope.
#pragma once

#include <QCoreApplication>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace ovra::platform::media::testing {

// frames of a sine at amplitude (of full scale), the same in every channel.
inline std::vector<std::int16_t> sinePcm(std::int64_t frames, int rate, double frequency,
                                         double amplitude, int channels = 1) {
  std::vector<std::int16_t> out;
  out.reserve(static_cast<std::size_t>(frames * channels));
  for (std::int64_t i = 0; i < frames; ++i) {
    const double v = amplitude * std::sin(2 * std::numbers::pi * frequency * i / rate);
    for (int c = 0; c < channels; ++c)
      out.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
  }
  return out;
}

// Root mean square as a fraction of full scale.
inline double rms(const std::vector<std::int16_t>& pcm, std::size_t skip = 0) {
  if (pcm.size() <= 2 * skip) return 0;
  double sum = 0;
  for (std::size_t i = skip; i + skip < pcm.size(); ++i) sum += double(pcm[i]) * pcm[i];
  return std::sqrt(sum / static_cast<double>(pcm.size() - 2 * skip)) / 32767;
}

inline void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

// A WAV file with its header written field by field, so tests can make it lie.
struct WavSpec {
  std::uint16_t tag = 1;
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
  std::string data;
  // Overrides: when set, written instead of the true value.
  long long riffSize = -1;
  long long dataSize = -1;
  int blockAlign = -1;
  int fmtSize = 16;
};

inline std::string makeWav(const WavSpec& s) {
  std::string fmt;
  const std::uint16_t align = s.blockAlign >= 0
                                  ? static_cast<std::uint16_t>(s.blockAlign)
                                  : static_cast<std::uint16_t>(s.channels * s.bits / 8);
  put16(fmt, s.tag);
  put16(fmt, s.channels);
  put32(fmt, s.rate);
  put32(fmt, s.rate * align);
  put16(fmt, align);
  put16(fmt, s.bits);
  fmt.resize(static_cast<std::size_t>(s.fmtSize), '\0');
  std::string body = "WAVEfmt ";
  put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt;
  body += "data";
  put32(body, s.dataSize >= 0 ? static_cast<std::uint32_t>(s.dataSize)
                              : static_cast<std::uint32_t>(s.data.size()));
  body += s.data;
  std::string out = "RIFF";
  put32(out, s.riffSize >= 0 ? static_cast<std::uint32_t>(s.riffSize)
                             : static_cast<std::uint32_t>(body.size()));
  return out + body;
}

// Fills the extension of a WAV whose format chunk is 40 bytes (makeWav with tag 0xFFFE and
// fmtSize 40): cbSize 22, then the subformat GUID whose first two bytes are tag and whose
// tail is the standard one unless foreignTail.
inline std::string withExtension(std::string file, std::uint16_t tag, bool foreignTail = false) {
  const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                  0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
  std::string ext;
  put16(ext, 22);
  put16(ext, 16);
  put32(ext, 4);
  put16(ext, tag);
  ext.append(reinterpret_cast<const char*>(tail), sizeof tail);
  if (foreignTail) ext.back() = 'x';
  file.replace(20 + 16, ext.size(), ext);
  return file;
}

// The samples as little-endian 16-bit bytes.
inline std::string bytesOf(const std::vector<std::int16_t>& pcm) {
  std::string out(pcm.size() * 2, '\0');
  std::memcpy(out.data(), pcm.data(), out.size());
  return out;
}

// A Qt application for the scope, when none runs yet (the Qt device backends need one).
class ScopedQtApplication {
 public:
  ScopedQtApplication() {
    if (!QCoreApplication::instance()) app_ = std::make_unique<QCoreApplication>(argc_, argv_);
  }

 private:
  int argc_ = 1;
  char name_[8] = "ovra";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QCoreApplication> app_;
};

}  // namespace ovra::platform::media::testing
