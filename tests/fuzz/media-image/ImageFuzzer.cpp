// libFuzzer entry for the image sniffer and decoders.
#include <cstddef>
#include <cstdint>

#include "ImageFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runImageDecoders(data, size);
  return 0;
}
