// libFuzzer entry for the video containers and decoders.
#include <cstddef>
#include <cstdint>

#include "VideoFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runVideoDecoders(data, size);
  return 0;
}
