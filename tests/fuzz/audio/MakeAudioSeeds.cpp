// Writes the seed corpus of the audio fuzzer (tests/fuzz/corpus/audio): small voice files
// of every layout the parsers take and a few broken ones, made by our own writers and the
// audio test fixtures.
//   make-audio-seeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/media/audio/AmrCodec.h"
#include "platform/media/audio/WavFile.h"
#include "tests/unit/media-audio/AudioFixtures.h"

int main(int argc, char** argv) {
  using namespace ovra::platform::media;
  using namespace ovra::platform::media::testing;
  // A wrong argument count exits with 2 before anything is written.
  if (argc != 2) {
    std::fprintf(stderr, "usage: make-audio-seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  // Opens in binary mode so that no newline translation alters the bytes; a seed of the same name
  // is replaced.
  auto write = [&](const char* name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
  };
  const auto pcm = sinePcm(400, 8000, 440, 0.5);
  const std::string voice = WavFile::encode({8000, 1}, pcm);
  const std::string amr = AmrCodec::encode(pcm).value();
  write("voice.wav", voice);
  write("stereo16k.wav", WavFile::encode({16000, 2}, sinePcm(200, 16000, 440, 0.5, 2)));
  write("u8.wav", makeWav({.bits = 8, .data = std::string(160, '\x90')}));
  // A frame here is 2 channels of 3 bytes, so 240 bytes hold 40 whole frames.
  write("s24.wav",
        makeWav({.channels = 2, .rate = 22050, .bits = 24, .data = std::string(240, '\x11')}));
  // Tag 0xFFFE marks the extensible WAV layout, whose 40-byte fmt chunk carries the real format in
  // its extension; 3 is IEEE float.
  write("f32-extensible.wav", withExtension(makeWav({.tag = 0xFFFE,
                                                     .channels = 2,
                                                     .rate = 44100,
                                                     .bits = 32,
                                                     .data = std::string(256, '\0'),
                                                     .fmtSize = 40}),
                                            3));
  write("f64.wav", makeWav({.tag = 3, .rate = 48000, .bits = 64, .data = std::string(128, '\0')}));
  // Half the bytes are gone while the header still states the full length.
  write("cut.wav", voice.substr(0, voice.size() / 2));
  // The data chunk claims about 2 GB, far more than the samples that follow.
  write("lying-size.wav", makeWav({.data = bytesOf(pcm), .dataSize = 0x7F000000}));
  write("voice.amr", amr);
  write("cut.amr", amr.substr(0, amr.size() / 2 + 3));
  std::string modes(AmrCodec::kMagic);
  // Pairs of AMR frame type and the payload bytes that follow its header byte. Type 8 is comfort
  // noise and type 15 carries no data.
  const std::pair<int, int> types[] = {{0, 12}, {1, 13}, {2, 15}, {3, 17}, {4, 19},
                                       {5, 20}, {6, 26}, {7, 31}, {8, 5},  {15, 0}};
  for (auto [type, bytes] : types) {
    // The frame type sits above the low three bits and 0x04 is the quality bit, so type 7 gives
    // 0x3C, followed by 31 payload bytes.
    modes.push_back(static_cast<char>(type << 3 | 0x04));
    modes.append(static_cast<std::size_t>(bytes), '\x55');
  }
  write("every-mode.amr", modes);
  std::string reserved = amr;
  // Index 6 is the first byte after the six-byte magic, the header of the first frame. Type 12 is
  // reserved and gives 0x64; the rest of the file is unchanged.
  reserved[6] = static_cast<char>(12 << 3 | 0x04);
  write("reserved-type.amr", reserved);
  return 0;
}
