/*
 * Holds the parts of the HTTP interface that need no transport: reply header lookup, a fallback
 * download built on send(), the choice of the process-wide client, and URL text helpers. The
 * fallback wraps the caller's completion, so the file is written and the reply adjusted before the
 * caller sees it. shared() consults the atomic override on each call and otherwise builds one
 * CurlHttpClient on first need.
 */
#include "platform/net/Http.h"

#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <memory>
#include <utility>

#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"
#include "platform/net/CurlHandles.h"
#include "platform/net/CurlHttpClient.h"

namespace ovra::platform {
namespace {

std::atomic<HttpClient*> gSharedOverride{nullptr};

// Takes unsigned char because std::isalnum is undefined for negative values other than EOF.
bool isUnreserved(unsigned char c) {
  return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// Reads only the host; a missing scheme has already failed the parse in resolveUrl, which passes
// no flag to guess one.
bool hasSchemeAndHost(CURLU* u) {
  char* host = nullptr;
  if (curl_url_get(u, CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  curl::String owned(host);
  return owned && *owned;
}

}  // namespace

// With repeated headers the first match wins.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (equalsAsciiNoCase(key, name)) return value;
  }
  return std::nullopt;
}

HttpRequestId HttpClient::download(HttpRequest request, std::filesystem::path destination,
                                   HttpCompletion completion) {
  return send(std::move(request), [destination = std::move(destination),
                                   completion = std::move(completion)](const HttpResponse& r) {
    HttpResponse out = r;
    if (r.ok()) {
      // Cleared before the write, so body is empty even when storing fails; the error text then
      // makes ok() false although status stays 2xx.
      out.body.clear();
      if (Status written = writeFileAtomically(destination, r.body); !written) {
        out.error = "download not stored: " + written.error().message;
      } else {
        out.downloadedBytes = r.body.size();
      }
    } else if (out.body.size() > kMaxErrorPageBytes) {
      out.body.resize(kMaxErrorPageBytes);
    }
    if (completion) completion(out);
  });
}

std::optional<HttpProgress> HttpClient::progress(HttpRequestId) const { return std::nullopt; }

HttpClient& HttpClient::shared() {
  if (HttpClient* client = gSharedOverride.load(std::memory_order_acquire)) return *client;
  // The default queue is made first so it outlives the client at exit: the client's
  // destructor may still post cancelled completions.
  [[maybe_unused]] static AsioMainQueue& queueFirst = AsioMainQueue::defaultQueue();
  static CurlHttpClient client;
  return client;
}

// The release store pairs with the acquire load in shared(), so a thread that sees the pointer
// also sees the client fully built.
void HttpClient::setShared(HttpClient* client) {
  gSharedOverride.store(client, std::memory_order_release);
}

std::string percentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size());
  for (char ch : value) {
    // Without the cast, a negative char would index outside kHex. Byte 0xC3 gives "%C3": high
    // nibble 12, then low nibble 3.
    auto c = static_cast<unsigned char>(ch);
    if (isUnreserved(c)) {
      out.push_back(ch);
      continue;
    }
    out.push_back('%');
    out.push_back(kHex[c >> 4]);
    out.push_back(kHex[c & 0x0F]);
  }
  return out;
}

std::string encodeQuery(const HttpParams& params) {
  std::string out;
  for (const auto& [key, value] : params) {
    if (!out.empty()) out.push_back('&');
    out += percentEncode(key);
    out.push_back('=');
    out += percentEncode(value);
  }
  return out;
}

std::optional<std::string> resolveUrl(std::string_view base, std::string_view ref) {
  curl::Url url(curl_url());
  if (!url) return std::nullopt;
  const std::string baseText(base);
  if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  if (!hasSchemeAndHost(url.get())) return std::nullopt;
  if (ref.empty()) {
    // RFC 3986 5.2.2: an empty reference is the base without its fragment.
    curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  } else {
    const std::string refText(ref);
    if (curl_url_set(url.get(), CURLUPART_URL, refText.c_str(), 0) != CURLUE_OK) {
      return std::nullopt;
    }
  }
  char* out = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &out, 0) != CURLUE_OK) return std::nullopt;
  curl::String owned(out);
  return std::string(owned.get());
}

}  // namespace ovra::platform
