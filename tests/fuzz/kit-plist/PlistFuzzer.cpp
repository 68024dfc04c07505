// libFuzzer entry for the property-list reader.
#include <cstddef>
#include <cstdint>

#include "PlistFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runPropertyList(data, size);
  return 0;
}
