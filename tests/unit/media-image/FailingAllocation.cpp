/*
 * Replaces the global operator new and delete so that one allocation can be made to throw on
 * request. The new forms share one function, which compares the size and the calling thread with
 * the armed state before it turns to malloc. The armed state is process-wide and is spent by the
 * first allocation that matches.
 */
#include "tests/unit/media-image/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

// This is the program's allocator: malloc and free are what it is made of.
// NOLINTBEGIN(cppcoreguidelines-no-malloc)
namespace ovra::test {
namespace {

std::atomic<std::size_t> gFailAtLeast{0};  // 0: not armed
std::atomic<bool> gFailed{false};
std::atomic<std::thread::id> gArmedBy{};

void* allocate(std::size_t size) {
  const std::size_t atLeast = gFailAtLeast.load(std::memory_order_relaxed);
  if (atLeast != 0 && size >= atLeast && std::this_thread::get_id() != gArmedBy.load()) {
    std::size_t expected = atLeast;
    // When two threads match at once, the exchange lets one of them fail; the loser goes on to
    // malloc.
    if (gFailAtLeast.compare_exchange_strong(expected, 0)) {
      gFailed = true;
      throw std::bad_alloc();
    }
  }
  // malloc(0) may return null, which operator new must not.
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

}  // namespace

// Arming again replaces the earlier threshold and clears the failed flag; 0 disarms.
void failNextLargeAllocation(std::size_t atLeast) {
  gFailed = false;
  gArmedBy = std::this_thread::get_id();
  gFailAtLeast = atLeast;
}

bool largeAllocationFailed() { return gFailed; }

}  // namespace ovra::test

// The plain forms, all over malloc and free, so that every delete meets its own new.
void* operator new(std::size_t size) { return ovra::test::allocate(size); }
void* operator new[](std::size_t size) { return ovra::test::allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  // An exception leaving a noexcept function would end the program, so failure becomes null here.
  try {
    return ovra::test::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return ovra::test::allocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// NOLINTEND(cppcoreguidelines-no-malloc)
