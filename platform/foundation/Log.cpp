/*
 * Formats log records and sends them to a log file, a replaceable sink or stderr, and strips
 * secrets from URLs, JSON and text. Each logging call passes a record-building function to emit(),
 * which decides under one mutex where the line goes and builds the record only if some output
 * takes it. The first use of the shared state reads the environment and opens the file. LogCapture
 * temporarily swaps the sink and switches in that same state. Redaction is separate: the logging
 * calls do not apply it, so callers must do so beforehand.
 */
#include "platform/foundation/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>

#include <nlohmann/json.hpp>

#include "platform/foundation/Loose.h"
#include "platform/foundation/Text.h"

namespace ovra::platform {
namespace {

// The mutex guards every other field. fileFd is -1 and filePath is empty whenever no file is open.
struct LogState {
  std::mutex mutex;
  Log::Sink sink;
  std::set<std::string, std::less<>> enabled;
  bool allEnabled = false;
  std::string fileDirectory;
  std::string filePath;
  int fileFd = -1;
};

// Takes no lock itself: it runs either during the one-time set-up in state() or with the mutex
// held. Switches made by setEnabled() or setAllEnabled() are discarded. "KoxDebug, all" enables
// the one name and also sets allEnabled.
void loadEnvironment(LogState& s) {
  s.enabled.clear();
  s.allEnabled = false;
  const char* env = std::getenv("OVRA_LOG");
  if (!env) return;
  for (std::string_view item : split(env, ',')) {
    while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item == "*" || item == "all") {
      s.allEnabled = true;
    } else if (!item.empty()) {
      s.enabled.emplace(item);
    }
  }
}

// A file name part from the program name: several processes share one log folder.
std::string programName() {
  std::string name = program_invocation_short_name ? program_invocation_short_name : "";
  for (char& c : name) {
    // Replacing other characters keeps slashes and dots out of the file name: "my.app" becomes
    // "my_app".
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') c = '_';
  }
  if (name.empty()) name = "process";
  return name.substr(0, 64);
}

// The caller holds the mutex, or is the one-time set-up. The old file is closed first, so a failed
// open leaves logging to a file off rather than continuing in the old one. fileDirectory keeps the
// requested folder even then.
void openFileLocked(LogState& s, std::string_view directory) {
  if (s.fileFd >= 0) ::close(s.fileFd);
  s.fileFd = -1;
  s.fileDirectory = directory;
  s.filePath.clear();
  if (directory.empty()) return;
  ::mkdir(s.fileDirectory.c_str(), 0700);  // usually there already
  std::string path =
      s.fileDirectory + "/" + programName() + "-" + std::to_string(::getpid()) + ".log";
  // O_APPEND keeps existing lines when the same path is opened again, and O_NOFOLLOW makes the
  // open fail if the final path component is a symbolic link.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    // The log itself cannot report this; its file name holds nothing secret.
    std::fprintf(stderr, "Log error: cannot open %s: %s\n", path.c_str(), std::strerror(errno));
    return;
  }
  s.fileFd = fd;
  s.filePath = std::move(path);
}

void writeFileLocked(LogState& s, const std::string& text) {
  // Text and newline share one buffer so that they normally go out in a single write. A short
  // write continues with the remainder, an interrupted one is repeated, and any other failure
  // drops the rest of the line.
  std::string line = text + "\n";
  std::string_view rest(line);
  while (!rest.empty()) {
    const ssize_t n = ::write(s.fileFd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    rest.remove_prefix(static_cast<size_t>(n));
  }
}

// The static initialiser runs once, even if several threads arrive together, which is why the
// set-up needs no lock. Nothing called during it may log through Log, since that would enter
// state() again before it has finished.
LogState& state() {
  static LogState* s = [] {
    static LogState instance;
    loadEnvironment(instance);
    const char* directory = std::getenv("OVRA_LOG_DIR");
    openFileLocked(instance, directory ? directory : "");
    return &instance;
  }();
  return *s;
}

// Opens the log file at start, so a process that never logs still shows up in the folder.
[[maybe_unused]] const bool kLogFileOpenedAtStart = (state(), true);

// Requires the mutex. Prefixes match exactly and with case, so enabling "Kox" does not enable
// "KoxDebug".
bool enabledLocked(LogState& s, std::string_view prefix) {
  return s.allEnabled || s.enabled.find(prefix) != s.enabled.end();
}

// "<prefix><separator><text>", the line of info, warning and error records.
LogRecord plainRecord(LogLevel level, std::string_view prefix, std::string_view text,
                      std::string_view separator) {
  LogRecord r;
  r.level = level;
  r.prefix = prefix;
  r.message = text;
  // The separator carries its own spaces: "Http", " error: " and "timeout" give "Http error:
  // timeout".
  r.text.append(prefix).append(separator).append(text);
  return r;
}

// Formats the record only when the sink or the file takes it.
template <class MakeRecord>
void emit(LogLevel level, std::string_view prefix, MakeRecord makeRecord, bool always = false) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  // Relies on the order of LogLevel, where Warning and Error are the highest. The switches affect
  // only the sink; an open file takes the line regardless.
  const bool toSink = always || level >= LogLevel::Warning || enabledLocked(s, prefix);
  const bool toFile = s.fileFd >= 0;
  if (!toSink && !toFile) return;
  // Built under the lock, so makeRecord must not call Log.
  const LogRecord record = makeRecord();
  if (toFile) writeFileLocked(s, record.text);
  if (!toSink) return;
  if (s.sink) {
    // The sink also runs with the mutex held. It must not log or change Log settings, or it would
    // wait for a lock its own thread holds.
    s.sink(record);
    return;
  }
  std::fprintf(stderr, "%s\n", record.text.c_str());
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is needed because std::tolower is undefined for negative values,
  // which bytes above 127 have where char is signed.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

namespace detail {
std::string logNumberText(double value) { return loose::numberText(value); }
}  // namespace detail

std::string Log::formatDebugLine(std::string_view prefix, std::string_view function, int line,
                                 std::string_view text) {
  std::string out;
  // The extra 16 covers the space, two brackets and an int of up to 11 characters, 14 in all.
  out.reserve(prefix.size() + function.size() + text.size() + 16);
  out.append(prefix).append(" ").append(function).append("[").append(std::to_string(line));
  out.append("]").append(text);
  return out;
}

void Log::debug(std::string_view prefix, std::string_view function, int line,
                std::string_view text) {
  emit(LogLevel::Debug, prefix, [&] {
    LogRecord r = plainRecord(LogLevel::Debug, prefix, text, "");
    r.function = function;
    r.line = line;
    // Replaces the plain text set by plainRecord() with the form that includes function and line.
    r.text = formatDebugLine(prefix, function, line, text);
    return r;
  });
}

void Log::info(std::string_view prefix, std::string_view text) {
  emit(LogLevel::Info, prefix, [&] { return plainRecord(LogLevel::Info, prefix, text, " "); });
}

void Log::console(std::string_view prefix, std::string_view text) {
  emit(
      LogLevel::Info, prefix, [&] { return plainRecord(LogLevel::Info, prefix, text, " "); }, true);
}

void Log::warning(std::string_view prefix, std::string_view text) {
  emit(LogLevel::Warning, prefix,
       [&] { return plainRecord(LogLevel::Warning, prefix, text, " warning: "); });
}

void Log::error(std::string_view prefix, std::string_view text) {
  emit(LogLevel::Error, prefix,
       [&] { return plainRecord(LogLevel::Error, prefix, text, " error: "); });
}

// Switching a prefix off has no visible effect while allEnabled is on, because that flag is tested
// first.
void Log::setEnabled(std::string_view prefix, bool on) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  if (on) {
    s.enabled.emplace(prefix);
  } else if (auto it = s.enabled.find(prefix); it != s.enabled.end()) {
    s.enabled.erase(it);
  }
}

void Log::setAllEnabled(bool on) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.allEnabled = on;
}

bool Log::isEnabled(std::string_view prefix) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return enabledLocked(s, prefix);
}

// A hint for skipping the work of building a message. The switches may change before the line is
// logged, so emit() decides again.
bool Log::isWanted(std::string_view prefix) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.fileFd >= 0 || enabledLocked(s, prefix);
}

void Log::resetEnabledForTesting() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  loadEnvironment(s);
}

// Sinks are called under the same mutex, so once this returns the old sink is no longer running
// and will not be called again.
void Log::setSink(Sink sink) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(sink);
}

void Log::setFileDirectory(std::string_view directory) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  openFileLocked(s, directory);
}

std::string Log::fileDirectory() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.fileDirectory;
}

std::string Log::filePath() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  return s.filePath;
}

struct LogCapture::Impl {
  // Separate from the log mutex so that reading records does not hold up logging. When both are
  // needed, the log mutex is taken first.
  mutable std::mutex mutex;
  std::vector<LogRecord> records;
  Log::Sink previousSink;
  std::set<std::string, std::less<>> previousEnabled;
  bool previousAll = false;
};

LogCapture::LogCapture(bool enableAll) : impl_(std::make_shared<Impl>()) {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  impl_->previousSink = std::move(s.sink);
  impl_->previousEnabled = s.enabled;
  impl_->previousAll = s.allEnabled;
  if (enableAll) s.allEnabled = true;
  // The weak reference keeps the sink from extending the life of the records; a record arriving
  // after the capture has gone is dropped.
  std::weak_ptr<Impl> weak = impl_;
  s.sink = [weak](const LogRecord& r) {
    if (auto impl = weak.lock()) {
      std::lock_guard l(impl->mutex);
      impl->records.push_back(r);
    }
  };
}

// Switch and sink changes made during the capture are undone too. Overlapping captures would have
// to end in reverse order, since each restores what it found at its start.
LogCapture::~LogCapture() {
  LogState& s = state();
  std::lock_guard lock(s.mutex);
  s.sink = std::move(impl_->previousSink);
  s.enabled = std::move(impl_->previousEnabled);
  s.allEnabled = impl_->previousAll;
}

std::vector<LogRecord> LogCapture::records() const {
  std::lock_guard l(impl_->mutex);
  return impl_->records;
}

std::string LogCapture::joined() const {
  std::lock_guard l(impl_->mutex);
  std::string out;
  for (const auto& r : impl_->records) {
    if (!out.empty()) out.push_back('\n');
    out.append(r.text);
  }
  return out;
}

// Lines are searched one at a time, so a needle cannot match across two records.
bool LogCapture::contains(std::string_view needle) const {
  std::lock_guard l(impl_->mutex);
  return std::any_of(impl_->records.begin(), impl_->records.end(),
                     [&](const LogRecord& r) { return r.text.find(needle) != std::string::npos; });
}

void LogCapture::clear() {
  std::lock_guard l(impl_->mutex);
  impl_->records.clear();
}

std::string redactUrl(std::string_view url) {
  size_t cut = url.find_first_of("?#");
  // With neither character present, cut is npos and substr returns the whole url.
  return std::string(url.substr(0, cut));
}

bool isSensitiveKey(std::string_view key) {
  static const std::set<std::string, std::less<>> kNames = {
      "token",    "accesstoken", "secret", "accesssecret",
      "password", "signature",   "sign",   "devicetoken"};
  std::string lower = lowerAscii(key);
  if (kNames.count(lower)) return true;
  // "sign" is left out of the suffixes and matches only as a whole name, so "design" is kept while
  // "refreshToken" is caught by "token".
  for (std::string_view suffix : {"token", "secret", "password", "signature"}) {
    if (endsWith(lower, suffix)) return true;
  }
  return false;
}

namespace {
// Expects extra in lower case already, because only the member's key is lowered here. A matching
// member is left out with everything beneath it. The function recurses once per nesting level.
nlohmann::json redactValue(const nlohmann::json& value, const std::set<std::string>& extra) {
  if (value.is_object()) {
    nlohmann::json out = nlohmann::json::object();
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (isSensitiveKey(it.key()) || extra.count(lowerAscii(it.key()))) continue;
      out[it.key()] = redactValue(it.value(), extra);
    }
    return out;
  }
  if (value.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& item : value) out.push_back(redactValue(item, extra));
    return out;
  }
  if (value.is_string()) {
    const auto& s = value.get_ref<const std::string&>();
    if (startsWithNoCase(s, "http://") || startsWithNoCase(s, "https://")) return redactUrl(s);
  }
  return value;
}
}  // namespace

nlohmann::json redactJson(const nlohmann::json& value, const std::vector<std::string>& extraKeys) {
  std::set<std::string> extra;
  for (const auto& k : extraKeys) extra.insert(lowerAscii(k));
  return redactValue(value, extra);
}

std::string redactedJsonText(const nlohmann::json& value) {
  // The replace handler keeps dump() from throwing on invalid UTF-8.
  return redactJson(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string redactSecrets(std::string_view text, const std::vector<std::string_view>& secrets) {
  std::string out(text);
  for (std::string_view secret : secrets) {
    // An empty secret would match at every position and the loop would never end.
    if (secret.empty()) continue;
    size_t pos = 0;
    while ((pos = out.find(secret, pos)) != std::string::npos) {
      out.replace(pos, secret.size(), "***");
      // Skips the three asterisks just written, so a secret such as "*" is not found again in its
      // own replacement: "a*b" becomes "a***b" and the search moves on.
      pos += 3;
    }
  }
  return out;
}

}  // namespace ovra::platform
