// The numbers the library and the kit branch on for a message envelope: its status and its
// origin (`msg_from`). Plain enums, so they compare with the envelope's integer fields as they
// are. A chat row's delivery state is the kit's own (KoxSendStateTracker).
//
//   if (message->status == KoxMessageStatusAcknowledged) ...
//   if (message->msg_from == KoxMessageFromOnline) ...
#pragma once

#include <cstdint>

namespace ovra {

// OvraMessage::status. Senders build envelopes with Sending; the envelope a "[MESSAGE ACK]"
// confirms carries Acknowledged. On receive the wire's "status" is kept as it is.
enum KoxMessageStatus : std::int64_t {
  KoxMessageStatusSending = 0,
  KoxMessageStatusAcknowledged = 2,
  // A session's last message that was recalled (KoxSession::messageStatus).
  KoxMessageStatusRecalled = 4,
};

// OvraMessage::msg_from: who made the message. Only Client and Online are published.
enum KoxMessageOrigin : std::int64_t {
  KoxMessageFromClient = 1,  // the messaging client's own messages
  KoxMessageFromGroup = 2,   // the messaging client's messages to a group ("g-" receiver)
  KoxMessageFromOnline = 3,  // the customer-service layer's messages
};

}  // namespace ovra
