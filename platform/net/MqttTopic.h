// Checks of MQTT topics before they reach the wire: a topic the broker or libmosquitto would
// refuse is refused here, where it arrives, so it never fails a later (re-)subscribe.
//
//   if (Status s = checkMqttTopicFilter(topic); !s) return log(s.error().message);
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

// An MQTT string holds at most this many bytes.
inline constexpr std::size_t kMqttMaxTopicBytes = 65535;
// Levels ('/'-separated parts) of a topic the broker takes: past its hierarchy limit it
// refuses the subscription and drops the connection, on every reconnect.
inline constexpr std::size_t kMqttMaxTopicLevels = 200;

// A subscription filter: 1..65535 bytes of UTF-8 without NUL or control characters, at most
// kMqttMaxTopicLevels levels, '+' only as a whole level, '#' only as the whole last level.
Status checkMqttTopicFilter(std::string_view topic);
// A topic to publish to: as a filter, and without wildcards.
Status checkMqttTopicName(std::string_view topic);

}  // namespace ovra::platform
