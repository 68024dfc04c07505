// The visitor's texts whose send failed, kept for the conversation of one access id and
// visitor so that closing the chat loses none of them: the screen shows them again as failed
// rows (retry mark) and a retry sends each under its first message UUID. One JSON file per
// session under Library/Preferences (hidden from the file picker), rewritten atomically on
// every change; bounded to kMaxTexts texts, oldest dropped, of at most the characters its owner
// gives (the longest text the input box can send, NoxChatBox::longestSentText).
// Several stores may stand for one session at once (a closed screen whose send is still out,
// and the screen opened since): each change reads the file again first, so none drops what
// another kept.
// A text is kept as the send puts it on the wire: a byte sequence that is not UTF-8 becomes
// U+FFFD. Holds only what the visitor typed, a UUID and a time: nothing secret. Main queue
// only.
//
//   KoxFailedTextStore store(KoxFailedTextStore::fileForSession(accessId, visitorId),
//                            NoxChatBox::longestSentText());
//   if (auto kept = store.add({uuid, text, nowMs}); !kept) log(kept.error());  // send failed
//   store.remove(uuid);                  // acknowledged, or the history holds it
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra {

class KoxFailedTextStore {
 public:
  static constexpr std::size_t kMaxTexts = 50;

  struct Text {
    std::string messageUUID;
    std::string text;
    std::int64_t sentAtMs = 0;
    bool operator==(const Text&) const = default;
  };

  // The session's file; ids come from the service, so they only ever reach the name hashed.
  static std::filesystem::path fileForSession(std::string_view accessId,
                                              std::string_view visitorId);

  // Reads file: a missing file is an empty store; an unreadable or damaged one is logged and
  // read as empty (the next write replaces it). Texts keep up to maxChars characters.
  KoxFailedTextStore(std::filesystem::path file, std::size_t maxChars);

  const std::vector<Text>& texts() const { return texts_; }
  // Keeps text (replacing one of the same UUID); the oldest go beyond kMaxTexts. An error
  // without a UUID, over maxChars() characters, or when the file could not be written (then
  // texts() is what the file still holds): the caller writes it down.
  platform::Status add(Text text);
  // Drops the text of that UUID; false when none was kept, or the file could not be written
  // (logged; the text stays kept).
  bool remove(std::string_view messageUUID);
  const std::filesystem::path& file() const { return file_; }
  std::size_t maxChars() const { return maxChars_; }
  // The most bytes the file may hold: kMaxTexts texts of maxChars characters, each at most
  // six bytes as JSON (a control character escaped), with their UUIDs and times.
  std::size_t maxFileBytes() const;

 private:
  // The file as it stands now becomes texts().
  void read();
  platform::Status write() const;

  std::filesystem::path file_;
  std::size_t maxChars_;
  std::vector<Text> texts_;
};

}  // namespace ovra
