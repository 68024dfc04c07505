// The welcome rows' load marks and the rich-text id list, kept apart from the shared
// settings: message ids come from the service, so they never become keys of the app's
// user defaults. Marks live in their own store (Library/Preferences/OvraWelcomeMarks.json,
// key and value the message id); the id list is a JSON array of message ids in
// tmp/RichTextMessageIds, replaced whole on every write. Main queue only.
//
//   auto& marks = NoxWelcomeMarkStore::shared();
//   if (!marks.hasMark(id)) { load(); marks.writeMark(id); }
//   marks.removeMarks(NoxWelcomeMarkStore::readRichTextIds());   // next session open
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra {
namespace platform {
class UserDefaults;
}

class NoxWelcomeMarkStore {
 public:
  // The process-wide store under the current sandbox.
  static NoxWelcomeMarkStore& shared();
  // Drops the loaded store; the next shared() reads the file again.
  static void resetForTesting();

  explicit NoxWelcomeMarkStore(std::filesystem::path file);
  ~NoxWelcomeMarkStore();
  NoxWelcomeMarkStore(const NoxWelcomeMarkStore&) = delete;
  NoxWelcomeMarkStore& operator=(const NoxWelcomeMarkStore&) = delete;

  // True when a mark for messageId is stored (an empty id never has one).
  bool hasMark(std::string_view messageId) const;
  // Stores the mark (key and value messageId); an empty id is refused.
  platform::Status writeMark(std::string_view messageId);
  // Removes the marks of these ids; absent ones are skipped.
  void removeMarks(const std::vector<std::string>& messageIds);

  // tmp/RichTextMessageIds.
  static std::filesystem::path richTextIdListFile();
  // The stored id list; empty when the file is missing, and also (logged) when it is not a
  // JSON array of texts, so a damaged list removes nothing.
  static std::vector<std::string> readRichTextIds();
  // Replaces the stored list with ids (written atomically).
  static platform::Status writeRichTextIds(const std::vector<std::string>& ids);

 private:
  std::unique_ptr<platform::UserDefaults> defaults_;
};

}  // namespace ovra
