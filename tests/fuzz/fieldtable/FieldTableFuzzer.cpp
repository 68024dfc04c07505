// libFuzzer entry for the JSON field mapper and the loose conversions.
#include <cstddef>
#include <cstdint>

#include "FieldTableFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runFieldTable(data, size);
  return 0;
}
