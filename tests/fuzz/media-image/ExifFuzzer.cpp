// libFuzzer entry for the EXIF reader.
#include <cstddef>
#include <cstdint>

#include "ImageFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runExifReader(data, size);
  return 0;
}
