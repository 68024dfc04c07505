// A full disk for the length of a scope: files this process writes may not grow past a few
// bytes (RLIMIT_FSIZE), and a write past that fails with EFBIG instead of raising SIGXFSZ.
// Works as root too, where a read-only folder would not stop a write. Header only.
//
//   {
//     test::ScopedFileSizeLimit full(16);
//     EXPECT_FALSE(store.add(text));
//   }
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace ovra::test {

class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before_);
    rlimit lowered = before_;
    lowered.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~ScopedFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &before_);
    ::signal(SIGXFSZ, handler_);
  }
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

  // Whether the limit is in force.
  bool ok() const { return ok_; }

 private:
  rlimit before_{};
  sighandler_t handler_ = SIG_DFL;
  bool ok_ = false;
};

}  // namespace ovra::test
