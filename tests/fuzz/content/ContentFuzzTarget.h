// One pass of arbitrary bytes through the content decoders (JSON coder decoding of every
// messaging content class, coding and copying back, the mention test and the image header
// reader). Shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runContentDecoders(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
