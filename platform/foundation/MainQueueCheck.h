// A debug check for "main queue only" entry points: called from another thread, it logs the
// entry point and aborts, so the test that did it fails at once. On when the build defines
// OVRA_MAIN_QUEUE_CHECKS (test builds, see cmake/OvraOptions.cmake); compiled out otherwise.
//
//   void KoxClient::connect(...) {
//     OVRA_CHECK_MAIN_QUEUE();
#pragma once

#if defined(OVRA_MAIN_QUEUE_CHECKS) && OVRA_MAIN_QUEUE_CHECKS
#define OVRA_CHECK_MAIN_QUEUE() ::ovra::platform::checkMainQueue(__func__)
#else
#define OVRA_CHECK_MAIN_QUEUE() static_cast<void>(0)
#endif

namespace ovra::platform {

// Aborts with a message naming entryPoint unless the caller is on the current main queue's
// thread.
void checkMainQueue(const char* entryPoint) noexcept;

}  // namespace ovra::platform
