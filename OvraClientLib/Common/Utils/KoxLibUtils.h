// The messaging library's toolbox, used by both libraries: the debug-log switch and line,
// the environment name, timestamps, app and device facts, the device identifier cache,
// digests, UUIDs, nonces, JSON text helpers, the blank test and media helpers; beside it
// the status/session/user-type converters. Stateless except the log switch, the
// environment name, the device-identifier cache and the installed media tools.
//
//   KoxLibUtils::setLogEnable(option.debug);
//   KOX_DEBUG("request Url:", redactedUrl);
//   std::string nonce = KoxLibUtils::RandomString();
//   if (KoxLibUtils::isBlankString(value)) ...
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"

namespace ovra {

// A debug line of the messaging library: "KoxDebug <function>[<line>]<text>", only while
// the log switch is on. Never pass a token, signature, password or whole reply.
#define KOX_DEBUG(...) OVRA_DEBUG(::ovra::KoxLibUtils::kLogPrefix, __VA_ARGS__)

class KoxLibUtils {
 public:
  static constexpr const char* kLogPrefix = "KoxDebug";

  // Logging and environment.
  static void setLogEnable(bool on);
  static bool getLogEnable();
  static void customLogWithFunction(std::string_view function, int lineNumber,
                                    std::string_view text);
  static void setEnvConfig(std::string envName);
  static std::string getEnvConfig();  // "" until set

  // Time (wall clock, platform::nowMillis).
  static std::int64_t getNowTimestamp();        // whole seconds x 1000
  static std::string getNowTimestampWithSec();  // whole seconds, decimal
  // The current time by an LDML pattern in "Asia/Shanghai" (use "yyyy", not "YYYY").
  static std::string getNowTimestampWithDateFormat(std::string_view pattern);

  // App and device.
  static std::string getBundleId();
  static std::string getLocalAppVersion();
  static std::string getAppName();
  // Reads the stored device identifier (through the installed source); a non-blank one
  // replaces the cache. Returns the cache ("" when never found).
  static std::string getFirstDeviceUDID();
  static std::string getDeviceUDID();  // the cache only
  // Where getFirstDeviceUDID reads the identifier (KoxClient installs the keychain reader).
  static void setDeviceIdentifierSource(std::function<std::string()> source);
  // The version of the OvraClient bundle, "<short version>.<build>"; kFixedSDKVersion when
  // its short version is blank or there is no bundle. Device-token uploads and log reports
  // carry it.
  static std::string getSDKVersion();
  // The version the login body and the visitor's ready call always carry.
  static constexpr const char* kFixedSDKVersion = "1.5.8";
  static std::string getOSVersion();
  static std::string getDeviceVendor();  // "apple" (the service's wire value)
  static std::string getPhoneModel();
  // The phone-model table: a known machine identifier's model name, else the id itself.
  static std::string phoneModelForMachine(std::string_view machine);

  // Digests and identifiers (text digests stop at the first zero byte).
  static std::string sha256HashFor(std::string_view text);
  static std::string sha512(std::string_view text);  // 64 raw bytes
  static std::string md5StringFromString(std::string_view text);
  static std::string dataConversionMD5(std::string_view bytes);
  static std::string getMsgUUID();    // upper-case, 36 characters
  static std::string RandomString();  // 10 of [a-zA-Z0-9], cryptographically strong
  // The messaging request signature: lower-case hex SHA-256 of appId, userId, timestamp,
  // nonce and the hex SHA-256 of the access token, joined without separators.
  static std::string requestSignature(std::string_view appId, std::string_view userId,
                                      std::string_view timestamp, std::string_view nonce,
                                      std::string_view accessToken);

  // JSON and text.
  // Pretty-printed JSON of an object or array; nullopt for anything else.
  [[nodiscard]] static std::optional<std::string> DataTOjsonString(const platform::Json& value);
  // Pretty-printed JSON of a non-empty object without line feeds, else "数据格式不正确".
  static std::string convertToJsonDataWithDic(const platform::Json& value);
  // An object passes through; a string is parsed as JSON (nullopt on error); else nullopt.
  [[nodiscard]] static std::optional<platform::Json> dictionaryWithJsonString(
      const platform::Json& value);
  [[nodiscard]] static std::optional<platform::Json> dictionaryWithJsonString(
      std::string_view text);
  [[nodiscard]] static std::optional<platform::Json> dictionaryWithJsonString(
      const std::string& text) {
    return dictionaryWithJsonString(std::string_view(text));
  }
  [[nodiscard]] static std::optional<platform::Json> dictionaryWithJsonString(const char* text) {
    return text ? dictionaryWithJsonString(std::string_view(text)) : std::nullopt;
  }
  // The text parsed as JSON; nullopt on error.
  [[nodiscard]] static std::optional<platform::Json> arrayWithJsonString(std::string_view text);
  static std::string removeSpaceAndNewline(std::string_view text);
  // Without its last character (a whole code point); "" stays "".
  static std::string removeTheLastOneStr(std::string_view text);
  // True for an absent value, the twelve null spellings ("nil", "(null)", "<Null>", ...)
  // and text that is empty after trimming spaces and tabs (line breaks are not trimmed).
  static bool isBlankString(std::string_view text);
  static bool isBlankString(const std::string& text) {
    return isBlankString(std::string_view(text));
  }
  static bool isBlankString(const char* text) {
    return !text || isBlankString(std::string_view(text));
  }
  static bool isBlankString(const std::optional<std::string>& text);
  // Json null and blank strings are blank; other values (numbers, objects) are not.
  static bool isBlankString(const platform::Json& value);

  // Media.
  // "jpeg", "png", "gif", "tiff" by the first byte, else "".
  static std::string typeForImageData(std::string_view bytes);
  // Caches/Chat/Video/<name>.mp4 (folder created); "" when the folder cannot be made or
  // the name is not a safe file name.
  static std::string videoPathWithFileName(std::string_view name);
  // Video duration in milliseconds through the installed media tools; 0 when unknown.
  static std::int64_t durationWithVideo(std::string_view path);

  // Video tools the library cannot provide itself (no media stack here): the kit's facade
  // installs them when it starts (sharedOvraKit); a host using the library alone installs its
  // own. Until then durations are 0 and thumbnails absent. Installed at start-up: media sends
  // call the thumbnail tool on a worker thread.
  struct VideoTools {
    std::function<std::int64_t(const std::string& path)> durationMillis;
    // An upright first frame as encoded bytes (JPEG/PNG), or nullopt.
    std::function<std::optional<std::string>(const std::string& path)> thumbnail;
  };
  static void setVideoTools(VideoTools tools);
  // thumbnailImageRequestWithVideoUrl: the first frame, or nullopt.
  [[nodiscard]] static std::optional<std::string> thumbnailImageRequestWithVideoUrl(
      std::string_view path);

  static void resetForTesting();
};

// Status, session-type and user-type converters.
std::int64_t KoxMessageLocalStatusWithString(std::string_view text);  // "1" -> 1, else 2
std::string KoxMessageLocalStatusString(std::int64_t status);         // 2 -> "2", else "1"
std::int64_t KoxMessageStatusWithString(std::string_view text);       // -1..4, 8; else 5
std::string KoxMessageStatusString(std::int64_t status);              // 0..5, 8; else "-1"
std::int64_t KoxSessionTypeWithString(std::string_view text);         // "1" -> 1, else 2
std::string KoxSessionTypeString(std::int64_t type);                  // 3, 2; else "1"
std::int64_t KoxUserTypeWithString(std::string_view text);            // "1" -> 1, else 2
std::string KoxUserTypeString(std::int64_t type);                     // 2 -> "2", else "1"

}  // namespace ovra
