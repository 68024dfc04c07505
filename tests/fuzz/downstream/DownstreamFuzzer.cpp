// libFuzzer entry: arbitrary broker payloads into the client's downstream decoder.
#include <cstddef>
#include <cstdint>

#include "DownstreamFuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ovra::fuzz::runDownstream(data, size);
  return 0;
}
