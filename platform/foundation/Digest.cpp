/*
 * Hashes and authenticates byte strings through OpenSSL, and converts raw bytes to and from hex
 * and Base64 text. The public hash and HMAC functions pick an algorithm and go through one of two
 * local helpers that return raw bytes; the Hex forms pass those bytes on to hexEncode. Vector
 * overloads only wrap their bytes in a view and join the same path. A failure inside OpenSSL
 * aborts the process, while malformed text given to a decoder comes back as nullopt.
 */
#include "platform/foundation/Digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdio>
#include <cstdlib>

namespace ovra::platform {
namespace {

// The buffer fits the largest digest OpenSSL can produce, and length receives the real size, so
// MD5 returns 16 bytes and SHA-512 returns 64.
std::string digest(const EVP_MD* md, const void* data, std::size_t size) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, out.data(), &length, md, nullptr) != 1) {
    std::fprintf(stderr, "ovra: EVP_Digest failed\n");
    // The return type has no way to report failure, and an empty string could pass for a digest,
    // so the process stops here.
    std::abort();
  }
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// HMAC takes the key length as an int, so the key must not exceed INT_MAX bytes.
std::string hmac(const EVP_MD* md, std::string_view key, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  if (!HMAC(md, key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(),
            &length)) {
    std::fprintf(stderr, "ovra: HMAC failed\n");
    std::abort();
  }
  return std::string(reinterpret_cast<const char*>(out.data()), length);
}

// Borrows the vector's storage without copying; the result is valid only while the vector lives
// and is not resized.
std::string_view view(const std::vector<std::uint8_t>& bytes) {
  return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view kBase64 =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// A character's position in the alphabet is its 6-bit value, so 'a' gives 26. '=' is not in the
// alphabet and gives -1, which is why base64Decode handles padding before calling this.
int base64Value(char c) {
  std::size_t i = kBase64.find(c);
  return i == std::string_view::npos ? -1 : static_cast<int>(i);
}

}  // namespace

std::string md5Bytes(std::string_view d) { return digest(EVP_md5(), d.data(), d.size()); }
std::string sha1Bytes(std::string_view d) { return digest(EVP_sha1(), d.data(), d.size()); }
std::string sha256Bytes(std::string_view d) { return digest(EVP_sha256(), d.data(), d.size()); }
std::string sha512Bytes(std::string_view d) { return digest(EVP_sha512(), d.data(), d.size()); }

std::string md5Hex(std::string_view d) { return hexEncode(md5Bytes(d)); }
std::string sha1Hex(std::string_view d) { return hexEncode(sha1Bytes(d)); }
std::string sha256Hex(std::string_view d) { return hexEncode(sha256Bytes(d)); }
std::string sha512Hex(std::string_view d) { return hexEncode(sha512Bytes(d)); }
std::string md5Hex(const std::vector<std::uint8_t>& d) { return md5Hex(view(d)); }
std::string sha1Hex(const std::vector<std::uint8_t>& d) { return sha1Hex(view(d)); }
std::string sha256Hex(const std::vector<std::uint8_t>& d) { return sha256Hex(view(d)); }
std::string sha512Hex(const std::vector<std::uint8_t>& d) { return sha512Hex(view(d)); }

std::string hmacSha1Hex(std::string_view key, std::string_view data) {
  return hexEncode(hmac(EVP_sha1(), key, data));
}
std::string hmacSha256Hex(std::string_view key, std::string_view data) {
  return hexEncode(hmac(EVP_sha256(), key, data));
}
std::string hmacSha256Bytes(std::string_view key, std::string_view data) {
  return hmac(EVP_sha256(), key, data);
}

std::string hexEncode(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Iterating as unsigned char keeps bytes from 0x80 up from turning negative and indexing outside
  // kDigits; 0xAF becomes "af".
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 0x0F]);
  }
  return out;
}

std::optional<std::string> hexDecode(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::string out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    int hi = hexValue(hex[i]);
    int lo = hexValue(hex[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>((hi << 4) | lo));
  }
  return out;
}

std::string base64Encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three: 4 bytes reserve (4 + 2) / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) { return static_cast<unsigned char>(bytes[k]); };
  // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
  // bytes.
  for (; i + 2 < bytes.size(); i += 3) {
    // Three bytes form 24 bits, cut into four 6-bit indexes: "Man" is 0x4D616E, giving 19, 22, 5,
    // 46 and so "TWFu".
    std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8) | at(i + 2);
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(kBase64[(n >> 6) & 63]);
    out.push_back(kBase64[n & 63]);
  }
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    // Eight bits fill one index and the top of a second, the rest being zero: "M" becomes "TQ==".
    std::uint32_t n = at(i) << 16;
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.append("==");
  } else if (rest == 2) {
    std::uint32_t n = (at(i) << 16) | (at(i + 1) << 8);
    out.push_back(kBase64[(n >> 18) & 63]);
    out.push_back(kBase64[(n >> 12) & 63]);
    out.push_back(kBase64[(n >> 6) & 63]);
    out.push_back('=');
  }
  return out;
}

std::optional<std::string> base64Decode(std::string_view text) {
  // Empty text passes this test and decodes to an empty string, not nullopt.
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      char c = text[i + static_cast<std::size_t>(k)];
      // Padding counts only in the last two places of the final group. Any other '=' falls through
      // and is refused. The zero stored here just keeps the bit positions right.
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after padding
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    std::uint32_t n = (static_cast<std::uint32_t>(v[0]) << 18) |
                      (static_cast<std::uint32_t>(v[1]) << 12) |
                      (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    out.push_back(static_cast<char>((n >> 16) & 0xFF));
    // Each '=' means one byte fewer: "TWE=" yields two bytes and "TQ==" yields one.
    if (pad < 2) out.push_back(static_cast<char>((n >> 8) & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace ovra::platform
