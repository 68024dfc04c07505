/*
 * Keeps one process-wide translation table behind a mutex and returns copies, so replacing the
 * table cannot disturb a text already handed out.
 */
#include "platform/foundation/LocalizedString.h"

#include <mutex>
#include <utility>

namespace ovra::platform {
namespace {

struct Table {
  std::mutex mutex;
  std::map<std::string, std::string, std::less<>> entries;
};

Table& table() {
  static Table t;
  return t;
}

}  // namespace

std::string localizedString(std::string_view key) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  auto it = t.entries.find(key);
  return it == t.entries.end() ? std::string(key) : it->second;
}

// The whole table is swapped under the lock: a concurrent lookup sees either the old entries or
// the new ones.
void setLocalizedStrings(std::map<std::string, std::string, std::less<>> entries) {
  Table& t = table();
  std::lock_guard lock(t.mutex);
  t.entries = std::move(entries);
}

}  // namespace ovra::platform
