// Out of memory on demand for the image tests: the program's operator new fails once, for the
// next allocation of at least a given size made off the arming thread (a worker's, as a decoder
// reading a picture's bytes makes), the way an allocation fails when memory runs out.
//
//   test::failNextLargeAllocation(1 << 20);   // the next worker allocation >= 1 MiB throws
#pragma once

#include <cstddef>

namespace ovra::test {

void failNextLargeAllocation(std::size_t atLeast);
// True once the armed allocation has failed (and the arming is spent).
bool largeAllocationFailed();

}  // namespace ovra::test
