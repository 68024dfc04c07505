// One pass of arbitrary bytes through the JSON field mapper and the loose conversions:
// decode into real model tables, encode back, copy, decode the encoding again. Shared by
// the libFuzzer target and the corpus replay test; a broken invariant aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runFieldTable(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
