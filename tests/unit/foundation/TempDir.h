// A fresh temporary folder per test that also becomes the sandbox root (through
// OVRA_SANDBOX_ROOT, which wins over every other setting); removed at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Paths.h"

namespace ovra::platform::testing {

class TempDir {
 public:
  TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/ovra-foundation-XXXXXX";
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
    if (const char* old = std::getenv("OVRA_SANDBOX_ROOT")) previous_ = old;
    ::setenv("OVRA_SANDBOX_ROOT", path_.c_str(), 1);
  }
  ~TempDir() {
    if (previous_) {
      ::setenv("OVRA_SANDBOX_ROOT", previous_->c_str(), 1);
    } else {
      ::unsetenv("OVRA_SANDBOX_ROOT");
    }
    (void)removeTree(path_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::optional<std::string> previous_;
};

}  // namespace ovra::platform::testing
