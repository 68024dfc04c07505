// A voice message as the chat records it, for the chat tests: a mono 16-bit 8 kHz WAV of a
// given length, silent or of a low hum (a player that reads its samples hears something).
#pragma once

#include <cstdint>
#include <string>

namespace ovra::test {

inline std::string voiceWav(int ms, bool hum = false) {
  const std::uint32_t samples = 8 * static_cast<std::uint32_t>(ms);
  std::string out;
  auto u32 = [&](std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto u16 = [&](std::uint16_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>(v >> 8));
  };
  out += "RIFF";
  u32(36 + samples * 2);
  out += "WAVEfmt ";
  u32(16);
  u16(1);      // PCM
  u16(1);      // mono
  u32(8000);   // frames per second
  u32(16000);  // bytes per second
  u16(2);      // bytes per frame
  u16(16);     // bits per sample
  out += "data";
  u32(samples * 2);
  for (std::uint32_t i = 0; i < samples; ++i) {
    u16(hum ? static_cast<std::uint16_t>((i % 40) * 200) : 0);
  }
  return out;
}

}  // namespace ovra::test
