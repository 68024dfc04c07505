/*
 * Keeps two small records on disk: a marks file that tells which message ids have been loaded, and
 * a list of rich-text ids. Marks go through the instance that shared() hands out, while the list
 * is read and written by static methods and needs no instance. The two meet only in the caller,
 * which can pass the list it reads to removeMarks.
 */
#include "OvraClientKit/Chat/Tool/NoxWelcomeMarkStore.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra {

namespace {

constexpr const char* kLogPrefix = "OvraDebug";
// The list holds a session's rich-text ids; anything near this is not ours.
constexpr std::size_t kMaxListBytes = std::size_t{4} << 20;

std::filesystem::path marksFile() {
  return platform::Paths::preferences() / "OvraWelcomeMarks.json";
}

std::unique_ptr<NoxWelcomeMarkStore>& sharedSlot() {
  static std::unique_ptr<NoxWelcomeMarkStore> store;
  return store;
}

}  // namespace

NoxWelcomeMarkStore& NoxWelcomeMarkStore::shared() {
  auto& slot = sharedSlot();
  // Follows the sandbox, so a host or test that moves it never writes into the old one.
  const auto file = marksFile();
  // A changed path replaces the store and destroys the old one, so a reference from shared() must
  // not be kept across a sandbox move.
  if (!slot || slot->defaults_->file() != file) slot = std::make_unique<NoxWelcomeMarkStore>(file);
  return *slot;
}

void NoxWelcomeMarkStore::resetForTesting() { sharedSlot().reset(); }

NoxWelcomeMarkStore::NoxWelcomeMarkStore(std::filesystem::path file)
    : defaults_(std::make_unique<platform::UserDefaults>(std::move(file))) {}

NoxWelcomeMarkStore::~NoxWelcomeMarkStore() = default;

bool NoxWelcomeMarkStore::hasMark(std::string_view messageId) const {
  if (messageId.empty()) return false;
  return defaults_->string(messageId).has_value();
}

platform::Status NoxWelcomeMarkStore::writeMark(std::string_view messageId) {
  if (messageId.empty()) return platform::makeError("a welcome mark needs a message id");
  return defaults_->setString(messageId, messageId);
}

void NoxWelcomeMarkStore::removeMarks(const std::vector<std::string>& messageIds) {
  for (const auto& id : messageIds) {
    // The result of remove is dropped on purpose: one failure does not stop the rest.
    if (defaults_->contains(id)) (void)defaults_->remove(id);
  }
}

std::filesystem::path NoxWelcomeMarkStore::richTextIdListFile() {
  return platform::Paths::tmp() / "RichTextMessageIds";
}

std::vector<std::string> NoxWelcomeMarkStore::readRichTextIds() {
  const auto file = richTextIdListFile();
  if (!platform::isRegularFile(file)) return {};
  // The limit is 4 * 1024 * 1024 = 4194304 bytes.
  auto bytes = platform::readFile(file, kMaxListBytes);
  if (!bytes) {
    platform::Log::warning(kLogPrefix, "rich-text id list unreadable: " + bytes.error().message);
    return {};
  }
  // With exceptions off, malformed text gives a discarded value, which is not an array and ends in
  // the branch below.
  const auto json = nlohmann::json::parse(*bytes, nullptr, false);
  if (!json.is_array()) {
    platform::Log::warning(kLogPrefix, "rich-text id list is not a JSON array; ignored");
    return {};
  }
  std::vector<std::string> ids;
  ids.reserve(json.size());
  for (const auto& item : json) {
    if (!item.is_string()) {
      platform::Log::warning(kLogPrefix, "rich-text id list holds a non-text entry; ignored");
      // One bad entry voids the list: ["a", 7] gives an empty result, not "a" alone.
      return {};
    }
    ids.push_back(item.get<std::string>());
  }
  return ids;
}

platform::Status NoxWelcomeMarkStore::writeRichTextIds(const std::vector<std::string>& ids) {
  const auto file = richTextIdListFile();
  // An empty vector is written as [], and dump throws on text that is not valid UTF-8 before the
  // file is touched.
  const auto text = nlohmann::json(ids).dump();
  return platform::writeFileAtomically(file, text);
}

}  // namespace ovra
