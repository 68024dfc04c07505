// The kit's date value: a moment with millisecond precision on the wall clock, standing in
// for the platform's date objects. now() reads platform::nowMillis(), so tests fix
// it with setWallClockForTesting.
#pragma once

#include <chrono>
#include <cstdint>

namespace ovra::kit {

using Date = std::chrono::sys_time<std::chrono::milliseconds>;

inline Date dateFromMillis(std::int64_t millis) { return Date(std::chrono::milliseconds(millis)); }
inline std::int64_t millisOf(Date date) { return date.time_since_epoch().count(); }
// The current moment of the wall clock.
Date now();

}  // namespace ovra::kit
