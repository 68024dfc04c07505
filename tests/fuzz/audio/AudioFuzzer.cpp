// libFuzzer entry for the voice file parsers.
#include <cstddef>
#include <cstdint>

#include "AudioFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runAudioDecoders(data, size);
  return 0;
}
