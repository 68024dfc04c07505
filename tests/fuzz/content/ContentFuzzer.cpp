// libFuzzer entry for the content decoders.
#include <cstddef>
#include <cstdint>

#include "ContentFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runContentDecoders(data, size);
  return 0;
}
