#pragma once
// Failures the control API asks for: fail the next N calls of an endpoint (an HTTP error, a
// malformed body or no answer until the caller gives up), delay replies, drop, delay or hold
// message acknowledgements, hold one visitor's read receipts. Owned by main; read by the REST
// front and the MQTT side.

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace devservice {

enum class FailureMode {
  kStatus,     // httpStatus with a JSON body (200: a well-formed envelope reporting failure)
  kMalformed,  // HTTP 200 whose body is cut-off JSON
  kHang,       // no answer for `hold`, then 504: the caller's time-out fires first
};

struct InjectedFailure {
  int httpStatus = 500;
  FailureMode mode = FailureMode::kStatus;
  std::chrono::milliseconds hold{0};
};

// What happens to one acknowledgement.
struct AckFate {
  bool drop = false;
  bool hold = false;                   // kept until the control API releases it
  std::chrono::milliseconds delay{0};  // sent after this long
};

class FaultInjector {
 public:
  static std::optional<FailureMode> modeNamed(const std::string& name);

  void failNext(const std::string& endpoint, int count, InjectedFailure failure);
  void delay(const std::string& endpoint, std::chrono::milliseconds delay, int count);
  // Drops the next `count` acknowledgements (negative: until reset), for one user or all.
  void dropAcks(int count, const std::string& userId);
  // Delays the next `count` acknowledgements (negative: until reset) by `delay`, or holds
  // them until released when `hold` is set; for one user or all.
  void delayAcks(std::chrono::milliseconds delay, bool hold, int count, const std::string& userId);
  // Holds each read receipt of one visitor this long before it is answered, so that receipts
  // a client sends more than one at a time meet here; negative: until this is called again
  // with 0 (no hold), which answers those held.
  void holdReadReceipts(const std::string& visitorId, std::chrono::milliseconds hold);
  // Returns once a receipt of the visitor has been held as asked (at most a minute): whether
  // it was held at all.
  bool holdReadReceipt(const std::string& visitorId);
  // A read receipt of the session is taken in hand: how many others of it were in hand then.
  int receiptInHand(const std::string& mainUniqueId);
  void receiptAnswered(const std::string& mainUniqueId);

  // Consumes one failure of the endpoint when one is pending.
  std::optional<InjectedFailure> takeFailure(const std::string& endpoint);
  std::chrono::milliseconds takeDelay(const std::string& endpoint);
  // Consumes what the next acknowledgement for userId is subject to (a drop first).
  AckFate takeAckFate(const std::string& userId);

  nlohmann::json toJson() const;
  void reset();

 private:
  struct Failure {
    int remaining = 0;
    InjectedFailure failure;
  };
  struct Delay {
    int remaining = 0;
    std::chrono::milliseconds amount{0};
  };
  struct AckRule {
    int remaining = 0;   // negative: until reset
    std::string userId;  // empty: everyone
    bool applies(const std::string& user) const {
      return remaining != 0 && (userId.empty() || userId == user);
    }
    void consume() {
      if (remaining > 0) --remaining;
    }
  };

  mutable std::mutex mutex_;
  std::condition_variable receiptsReleased_;
  std::map<std::string, Failure> failures_;
  std::map<std::string, Delay> delays_;
  AckRule ackDrops_;
  AckRule ackDelays_;
  std::chrono::milliseconds ackDelay_{0};
  bool ackHold_ = false;
  std::map<std::string, std::chrono::milliseconds> receiptHolds_;  // by visitor
  std::map<std::string, int> receiptsInHand_;                      // by session
};

}  // namespace devservice
