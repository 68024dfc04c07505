// The chat screen's side of what the row mapper gives: a message that arrives becomes its rows
// and effects (who took the conversation, the title unless the host set one, the profile of
// the robot or agent, the closed state, a recall, the leave form); history and host sends use
// the same mapper with this screen's context. Stills of video rows without one are made and
// their rows laid out again. Owned by the screen.
//
//   incoming.messageReceived(message);      // kKoxMessageReceivedNotification
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "platform/ui/Image.h"

namespace ovra {

class ChatLeaveMessage;
class KoxMessageFrame;
class OvraChatScreenParts;
class OvraMessage;

class OvraChatIncoming {
 public:
  explicit OvraChatIncoming(OvraChatScreenParts& screen);

  void messageReceived(const std::shared_ptr<OvraMessage>& message);
  // The mapper with this screen's context (visitor, time line, signer, stored media).
  NoxMessageRowMapper rowMapper();
  // What a mapped row brings besides itself: a stored picture, a still to make.
  void takeRowMedia(const NoxMessageRowMapper::Row& row);

  // A video row's stored still, or a null picture.
  static platform::Image storedVideoThumbnail(const std::string& messageId);
  // Makes the still off the main queue and gives its size to the row when it comes.
  void requestVideoThumbnail(const std::shared_ptr<KoxMessageFrame>& row, const std::string& url,
                             const std::string& messageId);

 private:
  void lookUpClientInfo(const NoxMessageRowMapper::ClientInfoLookup& lookup);
  // A robot took the conversation: its rows show its name from the first one.
  void knowRobot(const NoxMessageRowMapper::ClientInfoLookup& lookup,
                 const std::optional<std::string>& robotName);
  void openLeaveForm(const ChatLeaveMessage& message);
  void stillArrived(const std::shared_ptr<KoxMessageFrame>& row, const QSizeF& size);

  OvraChatScreenParts& screen_;
  // Senders whose profile is being looked up; shared with the answers, which may outlive this.
  std::shared_ptr<std::set<std::string>> asking_ = std::make_shared<std::set<std::string>>();
};

}  // namespace ovra
