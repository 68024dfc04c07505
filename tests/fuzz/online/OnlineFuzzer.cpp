// libFuzzer entry for the online model decoders.
#include <cstddef>
#include <cstdint>

#include "OnlineFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runOnlineDecoders(data, size);
  return 0;
}
