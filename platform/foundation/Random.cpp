#include "platform/foundation/Random.h"

#include <openssl/rand.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace ovra::platform {
namespace {
void fill(unsigned char* out, std::size_t count) {
  while (count > 0) {
    int chunk = count > (1u << 30) ? (1 << 30) : static_cast<int>(count);
    if (RAND_bytes(out, chunk) != 1) {
      std::fprintf(stderr, "ovra: RAND_bytes failed; no safe randomness available\n");
      std::abort();
    }
    out += chunk;
    count -= static_cast<std::size_t>(chunk);
  }
}
}  // namespace

std::string randomBytes(std::size_t count) {
  std::string out(count, '\0');
  if (count > 0) fill(reinterpret_cast<unsigned char*>(out.data()), count);
  return out;
}

std::uint64_t randomUint64() {
  unsigned char b[8];
  fill(b, sizeof b);
  std::uint64_t v = 0;
  for (unsigned char c : b) v = (v << 8) | c;
  return v;
}

std::uint64_t randomUniform(std::uint64_t upperBound) {
  if (upperBound < 2) return 0;
  // Reject the low values that would make some results more likely than others.
  const std::uint64_t threshold = (0 - upperBound) % upperBound;
  while (true) {
    std::uint64_t r = randomUint64();
    if (r >= threshold) return r % upperBound;
  }
}

std::string randomString(std::size_t length, std::string_view alphabet) {
  std::string out;
  if (alphabet.empty()) return out;
  out.reserve(length);
  if (alphabet.size() == 1) return std::string(length, alphabet[0]);
  // One RAND_bytes call per string rather than per character: each call is costly, and
  // nonces are made for every signed URL. Same unbiased draw as randomUniform.
  const std::uint64_t bound = alphabet.size();
  const std::uint64_t threshold = (0 - bound) % bound;
  std::vector<std::uint64_t> pool;
  std::size_t next = 0;
  while (out.size() < length) {
    if (next == pool.size()) {
      pool.assign(length - out.size() + 2, 0);
      fill(reinterpret_cast<unsigned char*>(pool.data()), pool.size() * sizeof(std::uint64_t));
      next = 0;
    }
    const std::uint64_t r = pool[next++];
    if (r >= threshold) out.push_back(alphabet[r % bound]);
  }
  return out;
}

}  // namespace ovra::platform
