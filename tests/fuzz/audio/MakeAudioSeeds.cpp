// Writes the seed corpus of the audio fuzzer (tests/fuzz/corpus/audio): small voice files
// of every layout the parsers take and a few broken ones, made by our own writers.
//   make-audio-seeds <folder>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/WavFile.h"

namespace {

using namespace ovra::platform::media;

void put16(std::string& out, std::uint32_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}

std::vector<std::int16_t> tone(int frames, int channels) {
  std::vector<std::int16_t> out;
  for (int i = 0; i < frames; ++i) {
    const double v = 0.5 * std::sin(2 * std::numbers::pi * 440 * i / 8000);
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::int16_t>(v * 32767));
  }
  return out;
}

// A WAV header for tag/bits/channels around data; extensible adds the 22-byte extension.
std::string wav(std::uint16_t tag, int channels, int rate, int bits, const std::string& data,
                bool extensible = false) {
  std::string fmt;
  const int align = channels * bits / 8;
  put16(fmt, extensible ? 0xFFFE : tag);
  put16(fmt, static_cast<std::uint32_t>(channels));
  put32(fmt, static_cast<std::uint32_t>(rate));
  put32(fmt, static_cast<std::uint32_t>(rate * align));
  put16(fmt, static_cast<std::uint32_t>(align));
  put16(fmt, static_cast<std::uint32_t>(bits));
  if (extensible) {
    put16(fmt, 22);
    put16(fmt, static_cast<std::uint32_t>(bits));
    put32(fmt, 3);
    put16(fmt, tag);
    const unsigned char tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    fmt.append(reinterpret_cast<const char*>(tail), sizeof tail);
  }
  std::string body = "WAVEfmt ";
  put32(body, static_cast<std::uint32_t>(fmt.size()));
  body += fmt + "data";
  put32(body, static_cast<std::uint32_t>(data.size()));
  body += data;
  std::string out = "RIFF";
  put32(out, static_cast<std::uint32_t>(body.size()));
  return out + body;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-audio-seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  const auto pcm = tone(400, 1);
  const std::string voice = WavFile::encode({8000, 1}, pcm);
  const std::string amr = AmrCodec::encode(pcm).value();
  write("voice.wav", voice);
  write("stereo16k.wav", WavFile::encode({16000, 2}, tone(200, 2)));
  write("u8.wav", wav(1, 1, 8000, 8, std::string(160, '\x90')));
  write("s24.wav", wav(1, 2, 22050, 24, std::string(240, '\x11')));
  write("f32-extensible.wav", wav(3, 2, 44100, 32, std::string(256, '\0'), true));
  write("f64.wav", wav(3, 1, 48000, 64, std::string(128, '\0')));
  write("cut.wav", voice.substr(0, voice.size() / 2));
  std::string lying = voice;
  lying[40] = '\x7f';  // data size far past the end
  write("lying-size.wav", lying);
  write("voice.amr", amr);
  write("cut.amr", amr.substr(0, amr.size() / 2 + 3));
  std::string modes(AmrCodec::kMagic);
  for (int type : {0, 1, 2, 3, 4, 5, 6, 7, 8, 15}) {
    static const int sizes[16] = {12, 13, 15, 17, 19, 20, 26, 31, 5, 0, 0, 0, 0, 0, 0, 0};
    modes.push_back(static_cast<char>(type << 3 | 0x04));
    modes.append(static_cast<std::size_t>(sizes[type]), '\x55');
  }
  write("every-mode.amr", modes);
  std::string reserved = amr;
  reserved[6] = static_cast<char>(12 << 3 | 0x04);
  write("reserved-type.amr", reserved);
  return 0;
}
