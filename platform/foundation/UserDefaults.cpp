/*
 * Keeps one JSON object in memory as the working copy of a settings file. The typed setters check
 * or wrap their value and go through set(), which changes the object and rewrites the whole file
 * under one mutex; the getters take the same mutex and answer from memory without touching the
 * disk. Loading happens on construction, on reload() and when the standard store is re-pointed,
 * and it replaces what memory held. Impl's own functions do not lock: the caller holds the mutex,
 * except in the constructor, where no other thread can see the object yet.
 */
#include "platform/foundation/UserDefaults.h"

#include <cerrno>
#include <cmath>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace fs = std::filesystem;

namespace ovra::platform {
namespace {
constexpr std::string_view kDefaultsLog = "UserDefaults";

fs::path defaultFile() { return Paths::preferences() / (HostConfig::bundleId() + ".json"); }
}  // namespace

struct UserDefaults::Impl {
  mutable std::mutex mutex;
  fs::path file;
  Json data = Json::object();

  // Reads the file; a file that is not a JSON object is moved aside once.
  void load() {
    // Emptied first, so the early returns below leave an empty store, not the keys of a previous
    // load.
    data = Json::object();
    auto bytes = readFile(file);
    if (!bytes) {
      // No file is the normal state before the first set, so it is not logged.
      if (bytes.error().code == ENOENT) return;
      // A folder in the file's place would make every later save fail as well.
      if (bytes.error().code == EINVAL) return moveAside("is not a regular file");
      Log::error(kDefaultsLog, bytes.error().message);
      return;
    }
    auto parsed = parseJsonOptional(*bytes, JsonLimits::ownFile());
    // Valid JSON such as [1, 2] is turned away too: the store looks values up by key, which needs
    // an object at the top.
    if (parsed && parsed->is_object()) {
      data = std::move(*parsed);
      return;
    }
    moveAside("is not a JSON object");
  }

  void moveAside(std::string_view why) {
    fs::path aside = file;
    // += extends the file name itself, a.json to a.json.corrupt; /= would name a child of the
    // file.
    aside += ".corrupt";
    Status moved = renameFile(file, aside);
    Log::error(kDefaultsLog,
               "defaults file " + file.string() + " " + std::string(why) + "; " +
                   (moved ? "moved aside to " + aside.string() + ", starting empty"
                          : "could not move it aside (" + moved.error().message + ")"));
  }

  // Writes the whole object, creating the folder first. A failure is logged and returned but data
  // is not rolled back, so memory stays ahead of the file until a later save succeeds.
  Status save() {
    if (auto st = ensureDirectory(file.parent_path()); !st) {
      Log::error(kDefaultsLog, st.error().message);
      return st;
    }
    // Mode 0600 lets only the owning user read or write the settings.
    Status st = writeFileAtomically(file, dumpJson(data, 2) + "\n", 0600);
    if (!st) Log::error(kDefaultsLog, st.error().message);
    return st;
  }

  // The pointer leads into data and holds only while the mutex does, since a later set, erase or
  // load may free the element. Callers therefore copy the value out before they return.
  const Json* find(std::string_view key) const {
    auto it = data.find(key);
    return it == data.end() ? nullptr : &*it;
  }
};

UserDefaults::UserDefaults(fs::path file) : impl_(std::make_unique<Impl>()) {
  impl_->file = std::move(file);
  impl_->load();
}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults(defaultFile());
  return defaults;
}

void UserDefaults::resetForTesting(const fs::path& file) {
  // If this is the first use, standard() loads the default file here, before the new path takes
  // its place.
  UserDefaults& d = standard();
  std::lock_guard lock(d.impl_->mutex);
  d.impl_->file = file.empty() ? defaultFile() : file;
  d.impl_->load();
}

Status UserDefaults::set(std::string_view key, const Json& value) {
  // A discarded value is nlohmann's mark for a failed parse and has no JSON text. It is refused
  // before anything changes in memory or on disk.
  if (value.is_discarded()) return makeError("cannot store a discarded JSON value");
  std::lock_guard lock(impl_->mutex);
  // Inserts or overwrites. Indexing by key needs data to be an object, which load() and
  // removeAll() both ensure.
  impl_->data[std::string(key)] = value;
  return impl_->save();
}

Status UserDefaults::setString(std::string_view key, std::string_view value) {
  return set(key, Json(std::string(value)));
}
Status UserDefaults::setInteger(std::string_view key, std::int64_t value) {
  return set(key, Json(value));
}
Status UserDefaults::setDouble(std::string_view key, double value) { return set(key, Json(value)); }
Status UserDefaults::setBool(std::string_view key, bool value) { return set(key, Json(value)); }

Status UserDefaults::setArray(std::string_view key, const Json& array) {
  if (!array.is_array()) return makeError("setArray needs a JSON array");
  return set(key, array);
}

Status UserDefaults::setDictionary(std::string_view key, const Json& dict) {
  if (!dict.is_object()) return makeError("setDictionary needs a JSON object");
  return set(key, dict);
}

Status UserDefaults::remove(std::string_view key) {
  std::lock_guard lock(impl_->mutex);
  auto it = impl_->data.find(key);
  // Removing an absent key is a success and skips the file write.
  if (it == impl_->data.end()) return okStatus();
  impl_->data.erase(it);
  return impl_->save();
}

Status UserDefaults::removeAll() {
  std::lock_guard lock(impl_->mutex);
  // An explicit object, because a default Json is null: saved as such, the next load would move
  // the file aside.
  impl_->data = Json::object();
  return impl_->save();
}

std::optional<Json> UserDefaults::get(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v) return std::nullopt;
  return *v;
}

std::optional<std::string> UserDefaults::string(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<std::int64_t> UserDefaults::integer(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v) return std::nullopt;
  if (v->is_number_integer()) return v->get<std::int64_t>();
  if (v->is_number_float()) {
    double d = v->get<double>();
    // Accepts 3.0 as 3 but refuses 3.5. The bound stays just under the int64 limit of about
    // 9.22e18, since casting a double beyond it is undefined; 1e19, infinity and NaN all fail the
    // comparison and give nullopt.
    if (std::fabs(d) < 9.2e18 && std::trunc(d) == d) return static_cast<std::int64_t>(d);
  }
  return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v || !v->is_number()) return std::nullopt;
  // Integers convert as well, but beyond 2^53 they may be rounded: 9007199254740993 reads as
  // 9007199254740992.
  return v->get<double>();
}

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<Json> UserDefaults::array(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v || !v->is_array()) return std::nullopt;
  return *v;
}

std::optional<Json> UserDefaults::dictionary(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  const Json* v = impl_->find(key);
  if (!v || !v->is_object()) return std::nullopt;
  return *v;
}

bool UserDefaults::contains(std::string_view key) const {
  std::lock_guard lock(impl_->mutex);
  // A key stored with a JSON null counts as present, and get() then returns that null, not
  // nullopt.
  return impl_->find(key) != nullptr;
}

std::vector<std::string> UserDefaults::keys() const {
  std::lock_guard lock(impl_->mutex);
  std::vector<std::string> out;
  // Lists top-level keys only; those inside a stored dictionary are not included.
  for (auto it = impl_->data.begin(); it != impl_->data.end(); ++it) out.push_back(it.key());
  return out;  // nlohmann objects are ordered by key
}

void UserDefaults::reload() {
  std::lock_guard lock(impl_->mutex);
  // Replaces memory with the file's content, so a value whose save failed is lost here.
  impl_->load();
}

const fs::path& UserDefaults::file() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->file;
}

}  // namespace ovra::platform
