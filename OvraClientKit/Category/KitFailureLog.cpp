#include "OvraClientKit/Category/KitFailureLog.h"

#include <algorithm>
#include <utility>

#include "platform/foundation/Log.h"

namespace ovra {
namespace {

bool endsAddress(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '"' || c == '\'' || c == '<' ||
         c == '>';
}

// The position of the next "http://" or "https://" in text from from, or npos.
std::size_t nextAddress(std::string_view text, std::size_t from) {
  const std::size_t http = text.find("http://", from);
  const std::size_t https = text.find("https://", from);
  return std::min(http, https);
}

}  // namespace

void KitFailureLog::write(std::string_view what, std::int64_t code, std::string_view text) {
  platform::Log::warning(kPrefix,
                         platform::logText(what, " failed (", code, "): ", redactedText(text)));
}

void KitFailureLog::write(std::string_view what, std::string_view reason) {
  platform::Log::warning(kPrefix, platform::logText(what, " failed: ", redactedText(reason)));
}

KitFailureLog::ErrorCallback KitFailureLog::onError(std::string what) {
  return [what = std::move(what)](std::int64_t code, const std::string& text) {
    write(what, code, text);
  };
}

std::string KitFailureLog::redactedText(std::string_view text) {
  std::string out;
  std::size_t done = 0;
  for (std::size_t at = nextAddress(text, 0); at != std::string_view::npos;
       at = nextAddress(text, done)) {
    std::size_t end = at;
    while (end < text.size() && !endsAddress(text[end])) ++end;
    out.append(text.substr(done, at - done));
    out.append(platform::redactUrl(text.substr(at, end - at)));
    done = end;
  }
  out.append(text.substr(done));
  return out;
}

}  // namespace ovra
