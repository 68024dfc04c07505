#pragma once
// Digest and random helpers for the stand-in service's own signature code.
// Stateless; used by SignatureVerifier, RunConfig and the REST handlers.

#include <cstddef>
#include <string>
#include <string_view>

namespace devservice {

class Signatures {
 public:
  static std::string sha256Hex(std::string_view data);
  static std::string md5Hex(std::string_view data);
  // Compares without an early exit so the time taken does not leak the matching prefix.
  static bool constantTimeEqual(std::string_view a, std::string_view b);
  // Letters and digits drawn with a CSPRNG.
  static std::string randomAlnum(std::size_t length);
  static std::string randomHex(std::size_t bytes);
  // Messaging request signature: appId + userId + timestamp + nonce + sha256(token).
  static std::string messagingSignature(std::string_view appId, std::string_view userId,
                                        std::string_view timestamp, std::string_view nonce,
                                        std::string_view accessToken);
  // Customer-service sign: md5(enterpriseId + accessId + timestamp + accessSecret).
  static std::string onlineSign(std::string_view enterpriseId, std::string_view accessId,
                                std::string_view timestamp, std::string_view accessSecret);
};

}  // namespace devservice
