// Message digests and HMACs (OpenSSL EVP) as lower-case hex or raw bytes, over text or
// bytes, plus hex and Base64 encodings. Used for signatures and cache file names.
//
//   md5Hex("abc") == "900150983cd24fb0d6963f7d28e17f72"
//   hmacSha256Hex(secret, canonicalText)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::platform {

std::string md5Hex(std::string_view data);
std::string sha1Hex(std::string_view data);
std::string sha256Hex(std::string_view data);
std::string sha512Hex(std::string_view data);
std::string md5Hex(const std::vector<std::uint8_t>& data);
std::string sha1Hex(const std::vector<std::uint8_t>& data);
std::string sha256Hex(const std::vector<std::uint8_t>& data);
std::string sha512Hex(const std::vector<std::uint8_t>& data);

// Raw digest bytes.
std::string md5Bytes(std::string_view data);
std::string sha1Bytes(std::string_view data);
std::string sha256Bytes(std::string_view data);
std::string sha512Bytes(std::string_view data);

// HMACs, lower-case hex.
std::string hmacSha1Hex(std::string_view key, std::string_view data);
std::string hmacSha256Hex(std::string_view key, std::string_view data);
// HMAC-SHA256 raw bytes.
std::string hmacSha256Bytes(std::string_view key, std::string_view data);

// Lower-case hex of bytes; hexDecode accepts either case, nullopt on odd length or non-hex.
std::string hexEncode(std::string_view bytes);
std::optional<std::string> hexDecode(std::string_view hex);
// Standard Base64 with padding; decode skips nothing: nullopt on any invalid char.
std::string base64Encode(std::string_view bytes);
std::optional<std::string> base64Decode(std::string_view text);

}  // namespace ovra::platform
