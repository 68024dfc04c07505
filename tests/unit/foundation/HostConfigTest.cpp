/*
 * These tests pin down the host identity values (bundle id, app name, version) and the string
 * settings that fall back from environment to host to caller's default. Both live in static state
 * shared by the process, so each test resets it first and last.
 */
#include "platform/foundation/HostConfig.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace ovra::platform {
namespace {

TEST(HostConfig, DefaultsAndConfiguration) {
  HostConfig::resetForTesting();
  EXPECT_EQ(HostConfig::bundleId(), "com.ovra.host");
  EXPECT_EQ(HostConfig::appName(), "OvraHost");
  EXPECT_EQ(HostConfig::version(), "1.0");
  HostConfig::configure({.bundleId = "com.example.app", .appName = "Example", .version = "2.1"});
  EXPECT_EQ(HostConfig::bundleId(), "com.example.app");
  EXPECT_EQ(HostConfig::appName(), "Example");
  EXPECT_EQ(HostConfig::version(), "2.1");
  // This second call does not merge with the first one: the empty bundle id goes back to the
  // built-in default, not to "com.example.app".
  HostConfig::configure({.bundleId = "", .appName = "Only"});
  EXPECT_EQ(HostConfig::bundleId(), "com.ovra.host");  // empty keeps the default
  HostConfig::resetForTesting();
}

TEST(HostConfig, SettingLookupOrderIsEnvironmentThenHostThenDefault) {
  HostConfig::resetForTesting();
  ::unsetenv("OVRA_TEST_URL");
  EXPECT_EQ(HostConfig::setting("OVRA_TEST_URL", "https://default"), "https://default");
  // The default passed to setting() is not remembered, so findSetting() still finds nothing.
  EXPECT_FALSE(HostConfig::findSetting("OVRA_TEST_URL"));
  HostConfig::setSetting("OVRA_TEST_URL", "https://host");
  EXPECT_EQ(HostConfig::setting("OVRA_TEST_URL", "https://default"), "https://host");
  ::setenv("OVRA_TEST_URL", "https://env", 1);
  // The host value is still stored here; the environment only hides it.
  EXPECT_EQ(HostConfig::setting("OVRA_TEST_URL", "https://default"), "https://env");
  ::unsetenv("OVRA_TEST_URL");
  HostConfig::clearSetting("OVRA_TEST_URL");
  EXPECT_EQ(HostConfig::setting("OVRA_TEST_URL"), "");

  HostConfig::setSetting("OVRA_TEST_N", "15");
  EXPECT_EQ(HostConfig::intSetting("OVRA_TEST_N", 3), 15);
  // Text that is no number yields the caller's 3, not 0.
  HostConfig::setSetting("OVRA_TEST_N", "x");
  EXPECT_EQ(HostConfig::intSetting("OVRA_TEST_N", 3), 3);
  HostConfig::setSetting("OVRA_TEST_B", "YES");
  EXPECT_TRUE(HostConfig::boolSetting("OVRA_TEST_B", false));
  EXPECT_TRUE(HostConfig::boolSetting("OVRA_TEST_MISSING", true));
  HostConfig::resetForTesting();
}

}  // namespace
}  // namespace ovra::platform
