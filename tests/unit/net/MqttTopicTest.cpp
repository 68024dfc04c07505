/*
 * Checks which strings pass as MQTT topic filters and which as topic names. One table runs each
 * topic through both checks, since a filter may hold wildcards that a name may not, while the
 * limits on bytes, levels and characters bind both. Two further checks make sure the error message
 * tells an overlong topic from one with too many levels.
 */
#include "platform/net/MqttTopic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovra::platform {
namespace {

// Joins count one-letter levels with slashes: 3 gives a/a/a. A count of 0 still gives one level.
std::string topicOfLevels(std::size_t count) {
  std::string topic = "a";
  for (std::size_t i = 1; i < count; ++i) topic += "/a";
  return topic;
}

TEST(MqttTopic, FiltersAndNamesFollowTheProtocolsRules) {
  struct Case {
    std::string topic;
    bool filter;
    bool name;
  };
  const std::vector<Case> cases = {
      {"user/u1", true, true},
      {"group/群组-1", true, true},
      {std::string(kMqttMaxTopicBytes, 'g'), true, true},
      {std::string(kMqttMaxTopicBytes + 1, 'g'), false, false},
      {std::string(70'000, 'g'), false, false},
      {"", false, false},
      {"a/+/b", true, false},
      {"a/#", true, false},
      {"#", true, false},
      {"a/#/b", false, false},
      {"a/b+", false, false},
      {"a#", false, false},
      {std::string("a\0b", 3), false, false},
      {"a\x01"
       "b",
       false, false},
      {"a\xc2\x85"
       "b",
       false, false},  // a C1 control character
      {"a\xff", false, false},
      {topicOfLevels(kMqttMaxTopicLevels), true, true},
      {topicOfLevels(kMqttMaxTopicLevels + 1), false, false},
      {std::string(kMqttMaxTopicLevels, '/'), false, false},  // 201 empty levels
      {topicOfLevels(kMqttMaxTopicLevels) + "/#", false, false},
  };
  for (const auto& c : cases) {
    // Cut to 20 bytes because some topics run to 70,000.
    SCOPED_TRACE(c.topic.substr(0, 20));
    EXPECT_EQ(checkMqttTopicFilter(c.topic).ok(), c.filter);
    EXPECT_EQ(checkMqttTopicName(c.topic).ok(), c.name);
  }
  EXPECT_NE(checkMqttTopicFilter(std::string(70'000, 'g')).error().message.find("longer than"),
            std::string::npos);
  EXPECT_NE(checkMqttTopicFilter(topicOfLevels(202)).error().message.find("levels"),
            std::string::npos);
}

}  // namespace
}  // namespace ovra::platform
