// Scoped settings for kit value tests: a fixed wall clock, the device's time zone, a temp
// sandbox (with fresh user defaults) and the resource folder the kit reads its bundle from.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/Calendar.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::test {

// Milliseconds of a wall-clock time in a zone.
inline std::int64_t at(const char* zone, int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return platform::Calendar(zone).dateFromParts(y, mo, d, h, mi, s).value();
}

class ScopedEnv {
 public:
  ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    ::setenv(name, value.c_str(), 1);
    ::tzset();
  }
  ~ScopedEnv() {
    if (previous_) {
      ::setenv(name_, previous_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
    ::tzset();
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> previous_;
};

// The device's time zone while alive.
class ScopedTimeZone : public ScopedEnv {
 public:
  explicit ScopedTimeZone(const char* zone) : ScopedEnv("TZ", zone) {}
};

// The wall clock stands at millis while alive.
class ScopedWallClock {
 public:
  explicit ScopedWallClock(std::int64_t millis) {
    platform::setWallClockForTesting([millis] { return millis; });
  }
  ~ScopedWallClock() { platform::setWallClockForTesting({}); }
  ScopedWallClock(const ScopedWallClock&) = delete;
  ScopedWallClock& operator=(const ScopedWallClock&) = delete;
};

// A temp sandbox with its own user defaults.
class ScopedSandbox {
 public:
  ScopedSandbox() { platform::UserDefaults::resetForTesting(); }
  ~ScopedSandbox() { platform::UserDefaults::resetForTesting(); }
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  platform::testing::TempDir dir_;
};

}  // namespace ovra::test
