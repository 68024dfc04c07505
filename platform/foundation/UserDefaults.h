// Persistent key-value settings, one JSON object in Library/Preferences/<bundle id>.json
// under the sandbox. Values are JSON: string, int64, double, bool, array, dictionary.
// Every set/remove rewrites the file atomically (temp + fsync + rename), so a crash leaves
// the old or the new file. A file that does not parse, or a folder in its place, is renamed
// aside with a ".corrupt" suffix and reported once through Log; the store then starts empty.
// Never throws.
// Secrets never go here (use SecretStore); keys built from outside input get a prefix.
//
//   auto& d = UserDefaults::standard();
//   d.setString("KoxLastUserId", "u1");
//   std::optional<int64_t> n = d.integer("KoxRetryCount");
//   UserDefaults::resetForTesting(tempDir / "defaults.json");   // tests
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/foundation/Expected.h"

namespace ovra::platform {

class UserDefaults {
 public:
  // A store backed by file (loaded now; created on the first set).
  explicit UserDefaults(std::filesystem::path file);
  ~UserDefaults();
  UserDefaults(const UserDefaults&) = delete;
  UserDefaults& operator=(const UserDefaults&) = delete;

  // The process-wide store at Paths::preferences() / "<bundle id>.json".
  static UserDefaults& standard();
  // Re-points standard() at file and reloads it; an empty path means the default location
  // (re-evaluated from the current sandbox root and bundle id).
  static void resetForTesting(const std::filesystem::path& file = {});

  // Setters: store and rewrite the file. The returned status says whether the write
  // reached the disk; the in-memory value is updated either way.
  Status set(std::string_view key, const nlohmann::json& value);
  Status setString(std::string_view key, std::string_view value);
  Status setInteger(std::string_view key, std::int64_t value);
  Status setDouble(std::string_view key, double value);
  Status setBool(std::string_view key, bool value);
  Status setArray(std::string_view key, const nlohmann::json& array);      // must be an array
  Status setDictionary(std::string_view key, const nlohmann::json& dict);  // must be an object
  Status remove(std::string_view key);
  // Removes every key (tests, logout).
  Status removeAll();

  // Typed getters: nullopt when absent or of another type. integer() accepts an integral
  // double; doubleValue() accepts any number; boolValue() only a JSON bool.
  std::optional<nlohmann::json> get(std::string_view key) const;
  std::optional<std::string> string(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<bool> boolValue(std::string_view key) const;
  std::optional<nlohmann::json> array(std::string_view key) const;
  std::optional<nlohmann::json> dictionary(std::string_view key) const;

  bool contains(std::string_view key) const;
  // Keys in sorted order.
  std::vector<std::string> keys() const;

  // Re-reads the file (another process may have written it).
  void reload();
  const std::filesystem::path& file() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ovra::platform
