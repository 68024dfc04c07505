// The one way the kit writes down a failure it cannot do more about: a library call whose
// error callback has nothing to show the visitor, a page that did not load, a file not read.
// A warning line under the kit's console prefix, always written; no owner, no state.
//
//   manager.closeChat(onClosed, KitFailureLog::onError("closing the chat"));
//   KitFailureLog::write("loading the survey page", reason);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace ovra {

class KitFailureLog {
 public:
  // The (code, text) error callback of the library's calls.
  using ErrorCallback = std::function<void(std::int64_t code, const std::string& text)>;

  static constexpr const char* kPrefix = "OvraClientKit";

  // "OvraClientKit warning: <what> failed (<code>): <text>".
  static void write(std::string_view what, std::int64_t code, std::string_view text);
  // "OvraClientKit warning: <what> failed: <reason>".
  static void write(std::string_view what, std::string_view reason);
  // An error callback that writes the failure of what; what names the attempt ("opening the
  // session"), never a value from outside input.
  static ErrorCallback onError(std::string what);
  // Web addresses inside text keep only their scheme, host and path: a signed address's
  // query holds its signature.
  static std::string redactedText(std::string_view text);
};

}  // namespace ovra
