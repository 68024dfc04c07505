#pragma once
// Checks the signatures of both REST APIs: the time window, the digest and, for the
// messaging API, that a nonce is not used twice. Owned by main; shared by the REST handlers.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>

namespace devservice {

enum class SignCheck { kOk, kMissing, kStale, kWrong, kReused };

class SignatureVerifier {
 public:
  using Clock = std::function<std::int64_t()>;  // seconds since 1970

  explicit SignatureVerifier(std::int64_t windowSeconds = 300, Clock clock = {});

  // `checkNonce` is off for signed download URLs, which a client may fetch more than once.
  SignCheck checkMessaging(const std::string& appId, const std::string& userId,
                           const std::string& timestamp, const std::string& nonce,
                           const std::string& signature, const std::string& accessToken,
                           bool checkNonce);
  // The timestamp may be seconds or milliseconds (the session-info calls use milliseconds).
  SignCheck checkOnline(const std::string& enterpriseId, const std::string& accessId,
                        const std::string& timestamp, const std::string& sign,
                        const std::string& accessSecret) const;
  // Report signature of the log report: sha256(reportTime + suffix).
  SignCheck checkLogReport(const std::string& reportTime, const std::string& signature,
                           const std::string& suffix) const;

  static const char* describe(SignCheck check);

 private:
  bool fresh(const std::string& timestamp) const;
  bool rememberNonce(const std::string& key, std::int64_t now);

  std::int64_t window_;
  Clock clock_;
  std::mutex mutex_;
  std::set<std::string> nonces_;
  std::deque<std::pair<std::int64_t, std::string>> nonceOrder_;
};

}  // namespace devservice
