// The chat screen's text sends: a typed or chosen text becomes the visitor's row at once and
// then its request (blank texts are refused with the HUD, nothing is sent while the chat is
// closed), an empty typing hint follows half a second after the last send, and messages sent
// elsewhere get their rows and states: acknowledged ones by the file key they were given, and
// the host's own sends through the row mapper. A text whose send failed is kept in the
// session's KoxFailedTextStore until it is sent, and comes back as a failed row when the
// screen opens again. Owned by the screen.
//
//   texts.send("你好");
//   texts.restoreFailed();   // the screen opens: the texts not sent yet, with the retry mark
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "OvraClientKit/Chat/Model/KoxFailedTextStore.h"
#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxMessageFrame;
class OvraChatScreenParts;
class OvraMessage;

class OvraChatTextSender {
 public:
  explicit OvraChatTextSender(OvraChatScreenParts& screen);

  void send(const std::string& text);
  // A failed text row sends its text again, as the same row and under its first UUID.
  void resend(const std::shared_ptr<KoxMessageFrame>& row);
  // The session's texts whose send failed become failed rows at the bottom, oldest first.
  void restoreFailed();
  // The messaging client acknowledged a message: the row given its UUID as file key is sent.
  void acknowledged(const OvraMessage& message);
  // A message the host sent through the facade, for this conversation only.
  void hostSent(const OvraMessage& message);
  // A visitor row for a message that is already sent.
  void addSentRow(const std::string& type, const std::string& originalType, const std::string& from,
                  const std::string& to, const std::string& fileKey, const std::string& msgId,
                  std::int64_t sendTime, const std::string& content, const std::string& extra);

 private:
  // Marks the row sending and asks for it; its outcome is the row's state.
  void request(const std::shared_ptr<KoxMessageFrame>& row, const std::string& text);
  // Keeps the row's text while its send stands failed, drops it once the service has it.
  void settleKept(const std::shared_ptr<KoxMessageFrame>& row);
  // The store of the session the screen shows, read when first needed.
  KoxFailedTextStore& failedTexts();

  OvraChatScreenParts& screen_;
  platform::Timer hintTimer_;
  std::optional<KoxFailedTextStore> failedTexts_;
};

}  // namespace ovra
