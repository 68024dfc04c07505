// Cryptographically secure randomness (OpenSSL RAND_bytes): bytes, uniform integers without
// modulo bias, and random strings over an alphabet (nonces, client message ids).
// A failing RAND_bytes is fatal (the process aborts): there is no safe fallback.
//
//   std::string nonce = randomString(16);                 // [A-Za-z0-9]
//   std::string digits = randomString(6, kDigitAlphabet);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ovra::platform {

inline constexpr std::string_view kAlphanumericAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
inline constexpr std::string_view kDigitAlphabet = "0123456789";
inline constexpr std::string_view kLowerHexAlphabet = "0123456789abcdef";

// count random bytes.
std::string randomBytes(std::size_t count);
// Uniform in [0, upperBound); 0 when upperBound is 0 (arc4random_uniform).
std::uint64_t randomUniform(std::uint64_t upperBound);
std::uint64_t randomUint64();
// length characters drawn uniformly from alphabet (bytes; use an ASCII alphabet). Empty
// when the alphabet is empty.
std::string randomString(std::size_t length, std::string_view alphabet = kAlphanumericAlphabet);

}  // namespace ovra::platform
