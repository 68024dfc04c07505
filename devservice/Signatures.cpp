/*
 * Computes the digests behind the request signatures and draws random credentials, using OpenSSL
 * for both. The two signature functions join their fields without separators and hash the result,
 * so the order of the fields is part of the format and must match what the client does. A failing
 * digest or random source throws instead of returning a weak or empty value.
 */
#include "devservice/Signatures.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace devservice {
namespace {

std::string digestHex(const EVP_MD* md, std::string_view data) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> out{};
  unsigned int length = 0;
  // The smart pointer frees the context on the throwing path as well.
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1 ||
      EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
      EVP_DigestFinal_ex(ctx.get(), out.data(), &length) != 1) {
    throw std::runtime_error("digest failed");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(length * 2);
  // Only the first length bytes are filled: 32 for SHA-256 and 16 for MD5, giving 64 and 32
  // characters.
  for (unsigned int i = 0; i < length; ++i) {
    hex.push_back(kHex[out[i] >> 4]);
    hex.push_back(kHex[out[i] & 0x0f]);
  }
  return hex;
}

}  // namespace

std::string Signatures::sha256Hex(std::string_view data) { return digestHex(EVP_sha256(), data); }

std::string Signatures::md5Hex(std::string_view data) { return digestHex(EVP_md5(), data); }

bool Signatures::constantTimeEqual(std::string_view a, std::string_view b) {
  // A length difference is noted at the start but does not end the comparison, and the loop has no
  // early exit, so the time taken does not show where the first mismatch lies.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return diff == 0;
}

std::string Signatures::randomAlnum(std::size_t length) {
  static constexpr char kAlphabet[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    unsigned char byte = 0;
    if (RAND_bytes(&byte, 1) != 1) {
      throw std::runtime_error("no random bytes");
    }
    if (byte < 248) {  // 248 = 4 * 62: keeps the draw uniform
      // Bytes 248 to 255 are drawn again. Without that, 256 values over 62 characters would make
      // the first eight letters come up more often than the rest.
      out.push_back(kAlphabet[byte % 62]);
    }
  }
  return out;
}

// The argument counts bytes, not characters: randomHex(16) returns 32 characters.
std::string Signatures::randomHex(std::size_t bytes) {
  std::string raw(bytes, '\0');
  if (RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes)) != 1) {
    throw std::runtime_error("no random bytes");
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned char c : raw) {
    hex.push_back(kHex[c >> 4]);
    hex.push_back(kHex[c & 0x0f]);
  }
  return hex;
}

std::string Signatures::messagingSignature(std::string_view appId, std::string_view userId,
                                           std::string_view timestamp, std::string_view nonce,
                                           std::string_view accessToken) {
  std::string joined;
  joined.append(appId).append(userId).append(timestamp).append(nonce);
  // The token goes in as its hex digest, not as plain text, unlike the secret in onlineSign.
  joined.append(sha256Hex(accessToken));
  return sha256Hex(joined);
}

std::string Signatures::onlineSign(std::string_view enterpriseId, std::string_view accessId,
                                   std::string_view timestamp, std::string_view accessSecret) {
  std::string joined;
  joined.append(enterpriseId).append(accessId).append(timestamp).append(accessSecret);
  return md5Hex(joined);
}

}  // namespace devservice
