// The kit's static toolbox: its debug line, message ids, second time stamps, digests, nonces,
// JSON text, the blank test, date and duration texts in the service's zone, the voice read
// marks in the user defaults, call-end texts, bundle resources, MIME types and the front
// screen. The messaging library has its own twin (KoxLibUtils); the kit uses this one.
//
//   KIT_DEBUG("send picture ", msgId);
//   if (kitUtils::isBlankString(name)) ...
//   std::string when = kitUtils::getTimestampString(message.timestamp);
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientKit/Category/KitDate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

namespace ovra::platform {
class Image;
class ViewController;
}  // namespace ovra::platform

namespace ovra {

// A debug line of the kit: "KoxKitDebug <function>[<line>]<text>", only while the kit's log
// switch is on. Never pass a token, signature, signed URL or whole reply.
#define KIT_DEBUG(...) OVRA_DEBUG(::ovra::kitUtils::kLogPrefix, __VA_ARGS__)

class kitUtils {
 public:
  static constexpr const char* kLogPrefix = "KoxKitDebug";
  // Console lines of the kit: the status lines it always writes, and notes that appear only
  // when OVRA_LOG names this prefix.
  static constexpr const char* kConsolePrefix = "OvraClientKit";
  static constexpr std::string_view kTimeZone = "Asia/Shanghai";
  static constexpr std::string_view kDefaultMimeType = "application/octet-stream";
  static constexpr std::string_view kVoiceReadKey = "MutableVoiceReadArray";
  static constexpr std::string_view kNonceAlphabet =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

  // --- Logging and identifiers ------------------------------------------------------------
  static void setLogEnable(bool on);
  static bool getLogEnable();
  static void customLogWithFunction(std::string_view function, int lineNumber,
                                    std::string_view text);
  // A status line on standard error (kConsolePrefix), whatever the switches; redact first.
  static void consoleLog(std::string_view text);
  // A note under kConsolePrefix, written only when OVRA_LOG names it (or a log file records).
  static void traceLog(std::string_view text);
  static std::string getMsgUUID();              // 36 characters, upper-case
  static std::string getNowTimestampWithSec();  // whole seconds, decimal
  static std::string RandomString();            // 10 of kNonceAlphabet
  static std::string getDeviceUDID();           // the messaging library's

  // --- Digests and text -------------------------------------------------------------------
  static std::string md5StringFromString(std::string_view text);  // lower-case hex
  static std::string sha256HashFor(std::string_view text);        // lower-case hex
  // Without its last code point; "" stays "".
  static std::string removeTheLastOneStr(std::string_view text);
  // True for no text, the null spellings ("nil", "(null)", "<Null>", ...) and text that is
  // empty once spaces and tabs are trimmed (line breaks are not).
  static bool isBlankString(std::string_view text);
  static bool isBlankString(const std::string& text) {
    return isBlankString(std::string_view(text));
  }
  static bool isBlankString(const char* text) {
    return !text || isBlankString(std::string_view(text));
  }
  static bool isBlankString(const std::optional<std::string>& text);
  static bool isBlankString(const platform::Json& value);
  // Pretty JSON of an object or array; nullopt (and a debug line) for anything else.
  static std::optional<std::string> DataTOjsonString(const platform::Json& value);
  // The dictionary or array of the text; nullopt for no text, a parse error or a bare value
  // such as 5, "x" or true (the debug line names the error and the text's length, never the
  // text).
  static std::optional<platform::Json> dictionaryWithJsonString(std::string_view text);
  static std::optional<platform::Json> dictionaryWithJsonString(
      const std::optional<std::string>& text);
  static std::optional<platform::Json> dictionaryWithJsonString(const std::string& text) {
    return dictionaryWithJsonString(std::string_view(text));
  }
  static std::optional<platform::Json> dictionaryWithJsonString(const char* text) {
    return text ? dictionaryWithJsonString(std::string_view(text)) : std::nullopt;
  }

  // --- Dates and durations ----------------------------------------------------------------
  static kit::Date getDateTimeFromMilliSeconds(std::int64_t millis);
  // The date by a pattern in "Asia/Shanghai".
  static std::string getDateString(kit::Date date, std::string_view pattern);
  // "yyyy.MM.dd HH:mm" in "Asia/Shanghai".
  static std::string getTimestampString(std::int64_t millis);
  // "HH:mm" today, "昨天 HH:mm" yesterday, else "MM月dd日 HH:mm" (device zone).
  static std::string formattedDateDescription(kit::Date date);
  static std::string dateStringFromNumberTimer(double secondsSince1970);
  // "mm:ss" below an hour, "hh:mm:ss" from it (hours not capped); negatives count as 0.
  static std::string transferHHMMSSFromSS(std::int64_t seconds);
  // Whole minutes and seconds, zero-padded ("01:05", "61:40").
  static std::string formattedDuration(double seconds);
  static bool isSameDay(std::int64_t millis1, std::int64_t millis2);

  // --- Voice read marks, call cards, resources, screens ----------------------------------
  // Appends a mark {"msgId", "from", "to", "read"} to kVoiceReadKey.
  static void saveNSUserDefaults(const platform::Json& mark);
  // "read" of the first complete mark of those three values, or "".
  static std::string readNSUserDefaultsVoiceReadStatus(std::string_view msgId,
                                                       std::string_view from, std::string_view to);
  static std::string transferStopAction(std::string_view action, bool isSender,
                                        std::int64_t duration);
  // The last "fileId" query value of the URL (percent-decoded), "" when none.
  static std::string getFileIdFromUrl(std::string_view url);
  // The dictionary of "OvraClient.bundle/<name>.plist", nullopt when missing or unreadable.
  static std::optional<platform::Json> getPlistFile(std::string_view name);
  // The picture "<bundleName>.bundle/<name>" of the main resource folder.
  static platform::Image imageNamed(std::string_view name, std::string_view bundleName);
  // An image of the kit's own bundle.
  static platform::Image kitImage(std::string_view name);
  // The file's MIME type by its extension; kDefaultMimeType when missing or unknown.
  static std::string mimeTypeForFileAtPath(std::string_view path);
  // The screen in front: from the key window's root controller.
  static platform::ViewController* Vog_GetController();
  // The screen in front below controller: presented ones, then a navigation stack's visible.
  static platform::ViewController* Vog_GetCurrentViewControllerFrom(
      platform::ViewController* controller);
};

}  // namespace ovra
