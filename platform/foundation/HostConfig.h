// What the host application tells the platform about itself (bundle id, app name, version)
// and deployment settings (service URLs, keys). The host sets these once at start-up,
// before other platform calls; everything else only reads them.
//
//   HostConfig::configure({.bundleId = "com.example.app", .appName = "Example", .version = "2.1"});
//   std::string api = HostConfig::setting("OVRA_API_URL", "https://api.example.com");
//
// Settings lookup order: environment variable of that name, then a value the host set with
// setSetting(), then the given default. Thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovra::platform {

struct HostInfo {
  std::string bundleId = "com.ovra.host";
  std::string appName = "OvraHost";
  std::string version = "1.0";  // CFBundleShortVersionString
  std::string build = "1";      // CFBundleVersion
};

class HostConfig {
 public:
  // Replaces the host info. Empty fields keep their defaults.
  static void configure(const HostInfo& info);
  static HostInfo info();
  static std::string bundleId();
  static std::string appName();
  static std::string version();
  static std::string build();

  // Environment first, then a host-set value, then fallback.
  static std::string setting(std::string_view name, std::string_view fallback = {});
  // Environment first, then a host-set value; nullopt when neither is set.
  static std::optional<std::string> findSetting(std::string_view name);
  // Integer form of setting(); fallback when unset or not a number.
  static long long intSetting(std::string_view name, long long fallback);
  // Boolean form (Loose boolValue rules: "1", "YES", "true", ...).
  static bool boolSetting(std::string_view name, bool fallback);
  // Host-set value for name (the environment still wins).
  static void setSetting(std::string_view name, std::string value);
  static void clearSetting(std::string_view name);

  // Default host info, no host-set settings (tests).
  static void resetForTesting();
};

}  // namespace ovra::platform
