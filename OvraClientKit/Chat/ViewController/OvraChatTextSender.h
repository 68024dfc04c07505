// The chat screen's text sends: a typed or chosen text becomes the visitor's row at once and
// then its request (blank texts are refused with the HUD, nothing is sent while the chat is
// closed), an empty typing hint follows half a second after the last send, and messages sent
// elsewhere get their rows and states: acknowledged ones by the file key they were given, and
// the host's own sends through the row mapper. Owned by the screen.
//
//   texts.send("你好");
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/foundation/MainQueue.h"

namespace ovra {

class KoxMessageFrame;
class OvraChatScreenParts;
class OvraMessage;

class OvraChatTextSender {
 public:
  explicit OvraChatTextSender(OvraChatScreenParts& screen);
  ~OvraChatTextSender();

  void send(const std::string& text);
  // A failed text row sends its text again, as the same row.
  void resend(const std::shared_ptr<KoxMessageFrame>& row);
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

  OvraChatScreenParts& screen_;
  platform::Timer hintTimer_;
};

}  // namespace ovra
