// Debug and diagnostic logging in the libraries' debug-line format
//   "<prefix> <function>[<line>]<text>"      e.g. "KoxDebug connect[42]socket open"
// Debug and info lines are off unless their prefix is switched on (setEnabled, or the
// environment: OVRA_LOG="KoxDebug,OvraDebug", or "*" for all). Console lines, warnings and
// errors always go to the sink. The default sink writes to stderr; tests capture with LogCapture.
// When OVRA_LOG_DIR names a folder, every line of every prefix (switched-off debug lines too)
// is also appended to <folder>/<program>-<pid>.log, so a test run can audit all of it.
// Nothing that is a secret may be passed in: redact first (redactUrl, redactJson).
//
//   OVRA_DEBUG("KoxDebug", "send msg ", msgId, " size ", bytes.size());
//   Log::debug("KoxDebug", __func__, __LINE__, text);
//   Log::error("Http", "request failed: " + redactUrl(url));
//   LogCapture capture;  ...;  EXPECT_FALSE(capture.contains(secret));
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ovra::platform {

enum class LogLevel { Debug, Info, Warning, Error };

struct LogRecord {
  LogLevel level = LogLevel::Debug;
  std::string prefix;
  std::string function;  // empty for info/warning/error
  int line = 0;
  std::string message;  // the caller's text
  std::string text;     // the full formatted line, as the default sink writes it
};

class Log {
 public:
  using Sink = std::function<void(const LogRecord&)>;

  // A debug line, emitted only when prefix is enabled.
  static void debug(std::string_view prefix, std::string_view function, int line,
                    std::string_view text);
  // "<prefix> <text>", only when prefix is enabled.
  static void info(std::string_view prefix, std::string_view text);
  // "<prefix> <text>" at info level, always written (status lines a program promises on its
  // console whatever the switches). Redact first, as for every line.
  static void console(std::string_view prefix, std::string_view text);
  // "<prefix> warning: <text>" / "<prefix> error: <text>", always.
  static void warning(std::string_view prefix, std::string_view text);
  static void error(std::string_view prefix, std::string_view text);

  static void setEnabled(std::string_view prefix, bool on);
  // Switches every prefix on or off (overrides per-prefix settings while on).
  static void setAllEnabled(bool on);
  static bool isEnabled(std::string_view prefix);
  // True when a debug line of prefix is written anywhere: enabled, or a log file records all.
  static bool isWanted(std::string_view prefix);
  // Back to the environment's settings (tests).
  static void resetEnabledForTesting();

  // Replaces the sink (empty restores stderr). Called under a lock, from any thread.
  static void setSink(Sink sink);
  // The folder of the log file (starts as OVRA_LOG_DIR; "" writes none). The file is opened
  // append-only, 0600, close-on-exec, created with the folder (0700) when missing.
  static void setFileDirectory(std::string_view directory);
  static std::string fileDirectory();
  // The file lines go to, or "" when none is open.
  static std::string filePath();
  // The debug-line text without writing it.
  static std::string formatDebugLine(std::string_view prefix, std::string_view function, int line,
                                     std::string_view text);
};

// Collects every record while alive (all prefixes enabled unless enableAll is false), and
// restores the previous sink and switches on destruction. One at a time.
class LogCapture {
 public:
  explicit LogCapture(bool enableAll = true);
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<LogRecord> records() const;
  // Every formatted line joined with '\n'.
  std::string joined() const;
  // True when some formatted line contains needle.
  bool contains(std::string_view needle) const;
  void clear();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// Redaction: apply before anything reaches a log, a report or an error text.
// url without its query and fragment: "https://h/p?sign=x#f" -> "https://h/p".
std::string redactUrl(std::string_view url);
// True for token, accessToken, secret, accessSecret, password, signature, sign, deviceToken
// (case-insensitive) and any key ending in "token", "secret", "password" or "signature".
bool isSensitiveKey(std::string_view key);
// A copy of value with sensitive keys removed at every depth (inside arrays too), extra
// names removed as well, and URL strings (http/https) stripped of their queries.
nlohmann::json redactJson(const nlohmann::json& value,
                          const std::vector<std::string>& extraKeys = {});
// dump of redactJson(value) on one line.
std::string redactedJsonText(const nlohmann::json& value);
// text with every occurrence of each non-empty secret replaced by "***".
std::string redactSecrets(std::string_view text, const std::vector<std::string_view>& secrets);

namespace detail {
std::string logNumberText(double value);
inline void appendLogPiece(std::string& out, std::string_view s) { out.append(s); }
inline void appendLogPiece(std::string& out, const char* s) { out.append(s ? s : "(null)"); }
inline void appendLogPiece(std::string& out, char c) { out.push_back(c); }
inline void appendLogPiece(std::string& out, bool b) { out.append(b ? "YES" : "NO"); }
template <std::integral I>
requires(!std::same_as<I, bool> && !std::same_as<I, char>) void appendLogPiece(std::string& out,
                                                                               I n) {
  out.append(std::to_string(n));
}
template <std::floating_point F>
void appendLogPiece(std::string& out, F d) {
  out.append(logNumberText(static_cast<double>(d)));
}
}  // namespace detail

// Concatenates strings, numbers and bools ("YES"/"NO") into one text.
template <class... Pieces>
std::string logText(const Pieces&... pieces) {
  std::string out;
  (detail::appendLogPiece(out, pieces), ...);
  return out;
}

}  // namespace ovra::platform

// Debug line with the calling function and line; the arguments are only evaluated when the
// line is written somewhere (see Log::isWanted).
#define OVRA_DEBUG(prefix, ...)                                             \
  do {                                                                      \
    if (::ovra::platform::Log::isWanted(prefix)) {                          \
      ::ovra::platform::Log::debug(prefix, __func__, __LINE__,              \
                                   ::ovra::platform::logText(__VA_ARGS__)); \
    }                                                                       \
  } while (0)
