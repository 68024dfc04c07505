// One pass of arbitrary bytes through the video path: the container probe under the FFmpeg
// rules, then the frame reader (a frame at a time, the following ones, scaled down).
// Shared by the libFuzzer target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runVideoDecoders(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
