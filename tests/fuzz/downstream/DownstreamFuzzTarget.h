// One run of the client's downstream decoder on arbitrary bytes: shared by the libFuzzer
// target and the corpus replay test.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runDownstream(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
