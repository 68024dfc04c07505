/*
 * Vets an MQTT topic in two stages: the rules shared by filters and names run first, then
 * libmosquitto's wildcard check for the kind at hand. The first failure is returned as an error
 * with a readable message, so later checks can rely on earlier ones.
 */
#include "platform/net/MqttTopic.h"

#include <mosquitto.h>

#include <algorithm>
#include <string>

namespace ovra::platform {

namespace {

Status checkCommon(std::string_view topic) {
  if (topic.empty()) return makeError("topic is empty");
  // Must precede the UTF-8 check, which takes the length as an int; the bound keeps that cast from
  // overflowing.
  if (topic.size() > kMqttMaxTopicBytes) {
    return makeError("topic of " + std::to_string(topic.size()) + " bytes is longer than " +
                     std::to_string(kMqttMaxTopicBytes));
  }
  // libmosquitto's own rule, the one its subscribe and publish apply: UTF-8 without NUL and
  // without control characters.
  if (mosquitto_validate_utf8(topic.data(), static_cast<int>(topic.size())) != MOSQ_ERR_SUCCESS) {
    return makeError("topic is not valid UTF-8 or holds a control character");
  }
  // Empty levels count too: "/a/" has two slashes and so three levels.
  const auto levels = static_cast<std::size_t>(std::count(topic.begin(), topic.end(), '/')) + 1;
  if (levels > kMqttMaxTopicLevels) {
    return makeError("topic of " + std::to_string(levels) + " levels has more than " +
                     std::to_string(kMqttMaxTopicLevels));
  }
  return okStatus();
}

}  // namespace

Status checkMqttTopicFilter(std::string_view topic) {
  if (Status s = checkCommon(topic); !s) return s;
  // Takes an explicit length, as a string_view need not end in NUL.
  if (mosquitto_sub_topic_check2(topic.data(), topic.size()) != MOSQ_ERR_SUCCESS) {
    return makeError("topic filter has a misplaced wildcard");
  }
  return okStatus();
}

Status checkMqttTopicName(std::string_view topic) {
  if (Status s = checkCommon(topic); !s) return s;
  if (mosquitto_pub_topic_check2(topic.data(), topic.size()) != MOSQ_ERR_SUCCESS) {
    return makeError("topic name holds a wildcard");
  }
  return okStatus();
}

}  // namespace ovra::platform
