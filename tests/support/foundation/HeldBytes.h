// The bytes the process's allocator has handed out and not had back, for tests that count
// what a structure holds: the allocator's own count (mallinfo2), or the sanitizer's when
// built with ASan, whose allocator mallinfo2 does not see. Header only.
#pragma once

#include <malloc.h>

#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_HELD_BYTES_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_HELD_BYTES_SANITIZED 1
#endif
#ifdef OVRA_HELD_BYTES_SANITIZED
#include <sanitizer/allocator_interface.h>
#endif

namespace ovra::test {

inline std::int64_t heldHeapBytes() {
#ifdef OVRA_HELD_BYTES_SANITIZED
  return static_cast<std::int64_t>(__sanitizer_get_current_allocated_bytes());
#else
  const struct mallinfo2 info = ::mallinfo2();
  return static_cast<std::int64_t>(info.uordblks + info.hblkhd);
#endif
}

}  // namespace ovra::test
