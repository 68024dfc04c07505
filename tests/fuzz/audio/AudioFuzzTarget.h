// One pass of arbitrary bytes through the voice file parsers: WAV parsing and conversion,
// AMR validation and decoding, both conversions, and the player's content sniffing.
// Shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runAudioDecoders(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
