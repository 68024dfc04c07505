// Coalesces the visitor's read receipts: at most one receipt in flight per session, and the
// receipts asked for meanwhile become one more, carrying the latest read time asked for (the
// sender reads the clock again when it goes). A flood of incoming messages then costs two
// requests at a time, not one per message.
// Owned by OnlineRequestManager; main queue only.
//
//   coalescer.request("m1", readTime, [](const std::string& id, std::int64_t time,
//                                        std::function<void()> done) { send(...); done(); });
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "platform/foundation/MainQueue.h"

namespace ovra {

class OnlineReadReceiptCoalescer {
 public:
  // Sends one receipt; done must run exactly once when it ended, whatever the outcome.
  using Sender = std::function<void(const std::string& mainUniqueId, std::int64_t readTime,
                                    std::function<void()> done)>;

  explicit OnlineReadReceiptCoalescer(Sender sender) : sender_(std::move(sender)) {}

  // Past this a receipt whose end never came no longer holds the session's next one back
  // (requests time out well before).
  static constexpr platform::Duration kStaleAfter = std::chrono::minutes(3);

  // Sends now, or after the session's receipt in flight has ended.
  void request(const std::string& mainUniqueId, std::int64_t readTime);

  bool inFlight(const std::string& mainUniqueId) const {
    return sessions_.count(mainUniqueId) != 0;
  }

 private:
  struct Session {
    platform::TimePoint sentAt;
    bool waiting = false;  // a receipt was asked for while one was in flight
    std::int64_t latestReadTime = 0;
    std::uint64_t generation = 0;
  };
  void send(const std::string& mainUniqueId, std::int64_t readTime);
  void ended(const std::string& mainUniqueId, std::uint64_t generation);

  Sender sender_;
  std::uint64_t lastGeneration_ = 0;
  // Sessions with a receipt in flight; a session leaves when it has nothing more to send.
  std::unordered_map<std::string, Session> sessions_;
};

}  // namespace ovra
