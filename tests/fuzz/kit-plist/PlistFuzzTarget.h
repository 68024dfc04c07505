// One pass of arbitrary bytes through the property-list reader: a value or an error, never a
// crash; a value dumps to JSON and reads back as itself. Shared by the libFuzzer target and the
// corpus replay test; a broken invariant aborts.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ovra::fuzz {

void runPropertyList(const std::uint8_t* data, std::size_t size);

}  // namespace ovra::fuzz
