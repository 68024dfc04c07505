/*
 * Holds one process-wide set of host details and settings behind a single mutex, with the
 * environment consulted ahead of the settings. The typed getters all go through findSetting() and
 * convert the text it returns. Callers receive copies, so nothing they hold refers to guarded
 * state. The mutex is not recursive: code that holds it must not call another method here that
 * locks.
 */
#include "platform/foundation/HostConfig.h"

#include <cstdlib>
#include <map>
#include <mutex>

#include "platform/foundation/Loose.h"

namespace ovra::platform {
namespace {
struct HostState {
  std::mutex mutex;
  HostInfo info;
  std::map<std::string, std::string, std::less<>> settings;
};

HostState& hostState() {
  static HostState s;
  return s;
}

// An empty variable counts as unset, so it cannot hide a host-set value.
std::optional<std::string> fromEnvironment(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}
}  // namespace

// An empty field goes back to the built-in default, not to the value of an earlier call:
// configuring appName "A" and then "" leaves "OvraHost".
void HostConfig::configure(const HostInfo& info) {
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  HostInfo defaults;
  s.info.bundleId = info.bundleId.empty() ? defaults.bundleId : info.bundleId;
  s.info.appName = info.appName.empty() ? defaults.appName : info.appName;
  s.info.version = info.version.empty() ? defaults.version : info.version;
  s.info.build = info.build.empty() ? defaults.build : info.build;
}

HostInfo HostConfig::info() {
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  return s.info;
}

// Each getter takes its own snapshot; call info() once when several fields must belong together.
std::string HostConfig::bundleId() { return info().bundleId; }
std::string HostConfig::appName() { return info().appName; }
std::string HostConfig::version() { return info().version; }
std::string HostConfig::build() { return info().build; }

std::optional<std::string> HostConfig::findSetting(std::string_view name) {
  if (auto env = fromEnvironment(name)) return env;
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  auto it = s.settings.find(name);
  if (it == s.settings.end()) return std::nullopt;
  return it->second;
}

std::string HostConfig::setting(std::string_view name, std::string_view fallback) {
  auto v = findSetting(name);
  return v ? *v : std::string(fallback);
}

// Environment text that isIntegerText() rejects leads straight to fallback; a host-set value
// behind it is not tried.
long long HostConfig::intSetting(std::string_view name, long long fallback) {
  auto v = findSetting(name);
  if (!v || !loose::isIntegerText(*v)) return fallback;
  return loose::integerValue(*v);
}

// The fallback covers only an unset name; text that is present is always decided by boolValue().
bool HostConfig::boolSetting(std::string_view name, bool fallback) {
  auto v = findSetting(name);
  return v ? loose::boolValue(*v) : fallback;
}

void HostConfig::setSetting(std::string_view name, std::string value) {
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  s.settings[std::string(name)] = std::move(value);
}

void HostConfig::clearSetting(std::string_view name) {
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  if (auto it = s.settings.find(name); it != s.settings.end()) s.settings.erase(it);
}

void HostConfig::resetForTesting() {
  HostState& s = hostState();
  std::lock_guard lock(s.mutex);
  s.info = HostInfo{};
  s.settings.clear();
}

}  // namespace ovra::platform
