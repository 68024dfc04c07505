/*
 * Decides whether a signed request is acceptable and says why not through SignCheck. The three
 * checks share one order: missing fields, then the age of the timestamp, then the digest
 * recomputed from the request's fields and the secret. checkMessaging can go on to record the
 * nonce, the only state that changes between calls and the reason for the mutex.
 */
#include "devservice/SignatureVerifier.h"

#include <charconv>

#include "devservice/Signatures.h"

namespace devservice {
namespace {

bool parseInt(const std::string& text, std::int64_t& value) {
  // The largest 64-bit value has 19 digits; a 19-digit number above it is still refused through
  // ec.
  if (text.empty() || text.size() > 19) {
    return false;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Requiring the parse to end at the last character refuses input such as "12a", which from_chars
  // alone would read as 12.
  return ec == std::errc() && end == text.data() + text.size();
}

std::int64_t systemSeconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

SignatureVerifier::SignatureVerifier(std::int64_t windowSeconds, Clock clock)
    : window_(windowSeconds), clock_(clock ? std::move(clock) : Clock(systemSeconds)) {}

bool SignatureVerifier::fresh(const std::string& timestamp) const {
  std::int64_t value = 0;
  if (!parseInt(timestamp, value)) {
    return false;
  }
  // Values from 100000000000 up are taken as milliseconds: 1700000000000 becomes 1700000000, while
  // 1700000000 is already in seconds and stays.
  if (value >= 100000000000LL) {
    value /= 1000;
  }
  // The window reaches both ways, to allow for clocks that run ahead. With 300 seconds, a
  // difference of 300 passes and 301 does not.
  const std::int64_t delta = clock_() - value;
  return delta <= window_ && delta >= -window_;
}

bool SignatureVerifier::rememberNonce(const std::string& key, std::int64_t now) {
  std::lock_guard lock(mutex_);
  // A nonce only needs remembering while its timestamp is still inside the window.
  while (!nonceOrder_.empty() && nonceOrder_.front().first < now - 2 * window_) {
    // Twice the window is needed because a timestamp may lie ahead of the clock. With a window of
    // 300, a nonce accepted at 1000 with timestamp 1300 stays fresh until 1600, and its entry goes
    // only after that. Set and queue must lose the same key together.
    nonces_.erase(nonceOrder_.front().second);
    nonceOrder_.pop_front();
  }
  // Lookup and insertion are one step under the lock, so of two simultaneous requests with the
  // same nonce only one gets through.
  if (!nonces_.insert(key).second) {
    return false;
  }
  nonceOrder_.emplace_back(now, key);
  return true;
}

SignCheck SignatureVerifier::checkMessaging(const std::string& appId, const std::string& userId,
                                            const std::string& timestamp, const std::string& nonce,
                                            const std::string& signature,
                                            const std::string& accessToken, bool checkNonce) {
  if (appId.empty() || userId.empty() || timestamp.empty() || nonce.empty() || signature.empty()) {
    return SignCheck::kMissing;
  }
  if (!fresh(timestamp)) {
    return SignCheck::kStale;
  }
  const std::string expected =
      Signatures::messagingSignature(appId, userId, timestamp, nonce, accessToken);
  // An empty token is refused even if the digests agree, since such a digest would depend on no
  // secret at all.
  if (accessToken.empty() || !Signatures::constantTimeEqual(expected, signature)) {
    return SignCheck::kWrong;
  }
  // The nonce is recorded last, so a request with a wrong signature cannot use it up. It counts
  // per app and user, and the line breaks keep "ab" + "c" apart from "a" + "bc".
  if (checkNonce && !rememberNonce(appId + '\n' + userId + '\n' + nonce, clock_())) {
    return SignCheck::kReused;
  }
  return SignCheck::kOk;
}

SignCheck SignatureVerifier::checkOnline(const std::string& enterpriseId,
                                         const std::string& accessId, const std::string& timestamp,
                                         const std::string& sign,
                                         const std::string& accessSecret) const {
  if (enterpriseId.empty() || accessId.empty() || timestamp.empty() || sign.empty()) {
    return SignCheck::kMissing;
  }
  if (!fresh(timestamp)) {
    return SignCheck::kStale;
  }
  const std::string expected =
      Signatures::onlineSign(enterpriseId, accessId, timestamp, accessSecret);
  return Signatures::constantTimeEqual(expected, sign) ? SignCheck::kOk : SignCheck::kWrong;
}

SignCheck SignatureVerifier::checkLogReport(const std::string& reportTime,
                                            const std::string& signature,
                                            const std::string& suffix) const {
  if (reportTime.empty() || signature.empty()) {
    return SignCheck::kMissing;
  }
  if (!fresh(reportTime)) {
    return SignCheck::kStale;
  }
  const std::string expected = Signatures::sha256Hex(reportTime + suffix);
  return Signatures::constantTimeEqual(expected, signature) ? SignCheck::kOk : SignCheck::kWrong;
}

const char* SignatureVerifier::describe(SignCheck check) {
  switch (check) {
    case SignCheck::kOk:
      return "ok";
    case SignCheck::kMissing:
      return "signature fields missing";
    case SignCheck::kStale:
      return "timestamp outside the allowed window";
    case SignCheck::kWrong:
      return "signature mismatch";
    case SignCheck::kReused:
      return "nonce already used";
  }
  return "signature error";
}

}  // namespace devservice
