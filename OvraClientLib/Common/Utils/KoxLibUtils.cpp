/*
 * Gives the messaging library its static helpers, mostly thin layers over the platform functions
 * for time, digests, JSON and paths. What has to outlive a call sits in one process-wide state
 * object: the environment name, the cached device identifier and the installed callbacks. Setters
 * fill it at start-up, before other threads read it, and helpers whose callback is not installed
 * fall back to an empty or zero result. The converters at the end map wire strings to numbers and
 * back, with a default for unknown input.
 */
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

#include <sys/utsname.h>

#include <array>
#include <utility>

#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/Uuid.h"

namespace ovra {

namespace {

constexpr std::string_view kNonceAlphabet =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::string_view kTimeZone = "Asia/Shanghai";
constexpr const char* kBadJsonText = "数据格式不正确";

// The process-wide values of the toolbox (written at start-up on the main thread).
struct UtilsState {
  std::string envName;
  std::string deviceIdCache;
  std::function<std::string()> deviceIdSource;
  KoxLibUtils::VideoTools videoTools;
};

// A function-local static is built on first use, so callers do not depend on the order in which
// files initialise their globals.
UtilsState& state() {
  static UtilsState s;
  return s;
}

std::string prettyJson(const platform::Json& value) { return platform::dumpJson(value, 2); }

}  // namespace

// The switch is kept by the platform log under this prefix and not in UtilsState, so resetting the
// state does not touch it.
void KoxLibUtils::setLogEnable(bool on) { platform::Log::setEnabled(kLogPrefix, on); }

bool KoxLibUtils::getLogEnable() { return platform::Log::isEnabled(kLogPrefix); }

void KoxLibUtils::customLogWithFunction(std::string_view function, int lineNumber,
                                        std::string_view text) {
  if (!getLogEnable()) return;
  platform::Log::debug(kLogPrefix, function, lineNumber, text);
}

void KoxLibUtils::setEnvConfig(std::string envName) { state().envName = std::move(envName); }

std::string KoxLibUtils::getEnvConfig() { return state().envName; }

// Dividing before multiplying drops the milliseconds: 1700000000987 becomes 1700000000, then
// 1700000000000.
std::int64_t KoxLibUtils::getNowTimestamp() { return platform::nowMillis() / 1000 * 1000; }

std::string KoxLibUtils::getNowTimestampWithSec() {
  return std::to_string(platform::nowMillis() / 1000);
}

std::string KoxLibUtils::getNowTimestampWithDateFormat(std::string_view pattern) {
  return platform::formatDate(platform::nowMillis(), pattern, kTimeZone);
}

std::string KoxLibUtils::getBundleId() { return platform::HostConfig::bundleId(); }

std::string KoxLibUtils::getLocalAppVersion() { return platform::HostConfig::version(); }

std::string KoxLibUtils::getAppName() { return platform::HostConfig::appName(); }

std::string KoxLibUtils::getFirstDeviceUDID() {
  auto& s = state();
  if (s.deviceIdSource) {
    std::string id = s.deviceIdSource();
    // A blank answer leaves the earlier identifier in place, so one failed read does not lose a
    // known value.
    if (!isBlankString(id)) s.deviceIdCache = std::move(id);
  }
  return s.deviceIdCache;
}

// Does not call the source, so it stays "" until getFirstDeviceUDID has obtained a non-blank
// identifier.
std::string KoxLibUtils::getDeviceUDID() { return state().deviceIdCache; }

// Only stores the callback; the cache keeps its value until getFirstDeviceUDID next runs.
void KoxLibUtils::setDeviceIdentifierSource(std::function<std::string()> source) {
  state().deviceIdSource = std::move(source);
}

std::string KoxLibUtils::getSDKVersion() {
  std::string shortVersion;
  std::string build;
  if (auto bundle = platform::ResourceBundle::main().bundleNamed("OvraClient")) {
    shortVersion = bundle->infoString("CFBundleShortVersionString");
    build = bundle->infoString("CFBundleVersion");
  }
  if (isBlankString(shortVersion)) return kFixedSDKVersion;
  // A blank build number would only add a dot and a placeholder to the version.
  if (isBlankString(build)) return shortVersion;
  // Short version "2.0" with build "15" gives "2.0.15".
  return shortVersion + "." + build;
}

std::string KoxLibUtils::getOSVersion() {
  struct utsname info {};
  // uname returns non-zero on failure, and the result is then empty. On success it is the kernel's
  // release field.
  if (uname(&info) != 0) return {};
  return info.release;
}

std::string KoxLibUtils::getDeviceVendor() { return "apple"; }

std::string KoxLibUtils::getPhoneModel() {
  struct utsname info {};
  if (uname(&info) != 0) return {};
  return phoneModelForMachine(info.machine);
}

std::string KoxLibUtils::phoneModelForMachine(std::string_view machine) {
  // The length is written out, so adding a row means raising it too. Unused slots would hold empty
  // strings, which cannot match because an empty machine returns before the search.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 30> kModels{{
      {"iPhone1,1", "iPhone 1G"},  {"iPhone1,2", "iPhone 3G"},      {"iPhone2,1", "iPhone 3GS"},
      {"iPhone3,1", "iPhone 4"},   {"iPhone3,2", "iPhone 4"},       {"iPhone3,3", "iPhone 4"},
      {"iPhone4,1", "iPhone 4S"},  {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},
      {"iPhone5,3", "iPhone 5C"},  {"iPhone5,4", "iPhone 5C"},      {"iPhone6,1", "iPhone 5S"},
      {"iPhone6,2", "iPhone 5S"},  {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},
      {"iPhone8,1", "iPhone 6s"},  {"iPhone8,2", "iPhone 6s Plus"}, {"iPhone8,4", "iPhone SE"},
      {"iPhone9,1", "iPhone 7"},   {"iPhone9,2", "iPhone 7 Plus"},  {"iPhone10,1", "iPhone 8"},
      {"iPhone10,4", "iPhone 8"},  {"iPhone10,2", "iPhone 8 Plus"}, {"iPhone10,5", "iPhone 8 Plus"},
      {"iPhone10,3", "iPhone X"},  {"iPhone10,6", "iPhone X"},      {"iPhone11,8", "iPhone XR"},
      {"iPhone11,2", "iPhone XS"}, {"iPhone11,4", "iPhone XS Max"}, {"iPhone11,6", "iPhone XS Max"},
  }};
  if (machine.empty()) return {};
  for (const auto& [id, model] : kModels) {
    if (id == machine) return std::string(model);
  }
  // An identifier outside the table comes back unchanged, for example "iPhone12,1".
  return std::string(machine);
}

// Text digests hash up to the first zero byte, as C strings do.
std::string KoxLibUtils::sha256HashFor(std::string_view text) {
  return platform::sha256Hex(platform::untilZero(text));
}

// Passes the whole view on, without the cut at a zero byte that the SHA-256 and MD5 text helpers
// make.
std::string KoxLibUtils::sha512(std::string_view text) { return platform::sha512Bytes(text); }

std::string KoxLibUtils::md5StringFromString(std::string_view text) {
  return platform::md5Hex(platform::untilZero(text));
}

// Meant for binary data: zero bytes are hashed like the rest, where md5StringFromString would stop
// at the first.
std::string KoxLibUtils::dataConversionMD5(std::string_view bytes) {
  return platform::md5Hex(bytes);
}

std::string KoxLibUtils::getMsgUUID() { return platform::makeUuid(); }

std::string KoxLibUtils::RandomString() { return platform::randomString(10, kNonceAlphabet); }

std::string KoxLibUtils::requestSignature(std::string_view appId, std::string_view userId,
                                          std::string_view timestamp, std::string_view nonce,
                                          std::string_view accessToken) {
  std::string joined;
  // The order of the parts is fixed: swapping two different ones changes the digest. The token
  // enters as its own hex digest, never as plain text.
  joined.append(appId).append(userId).append(timestamp).append(nonce);
  joined += sha256HashFor(accessToken);
  return sha256HashFor(joined);
}

std::optional<std::string> KoxLibUtils::DataTOjsonString(const platform::Json& value) {
  // Empty objects and arrays are accepted here, whereas convertToJsonDataWithDic answers an empty
  // object with its error text.
  if (!value.is_object() && !value.is_array()) {
    KOX_DEBUG("Got an error: ", "not a JSON container");
    return std::nullopt;
  }
  return prettyJson(value);
}

std::string KoxLibUtils::convertToJsonDataWithDic(const platform::Json& value) {
  if (!value.is_object() || value.empty()) return kBadJsonText;
  std::string text = prettyJson(value);
  // Only the layout's line feeds go, and the indentation spaces stay. Line feeds inside string
  // values are escaped in JSON, so they survive.
  std::erase(text, '\n');
  return text;
}

std::optional<platform::Json> KoxLibUtils::dictionaryWithJsonString(const platform::Json& value) {
  if (value.is_object()) return value;
  // Taking the value out as a std::string selects the text overload, which does the parsing;
  // passing the Json itself would call this function again.
  if (value.is_string()) return dictionaryWithJsonString(value.get_ref<const std::string&>());
  return std::nullopt;
}

std::optional<platform::Json> KoxLibUtils::dictionaryWithJsonString(std::string_view text) {
  auto parsed = platform::parseJson(text);
  if (!parsed) {
    KOX_DEBUG("json解析失败1：", parsed.error().message);
    return std::nullopt;
  }
  // Only the syntax has been tested: "[1,2]" comes back as an array, so a caller that needs an
  // object must check the type itself.
  return std::move(*parsed);
}

// Parses exactly as the text overload of dictionaryWithJsonString does and differs only in the log
// line; an object is returned as readily as an array.
std::optional<platform::Json> KoxLibUtils::arrayWithJsonString(std::string_view text) {
  auto parsed = platform::parseJson(text);
  if (!parsed) {
    KOX_DEBUG("json解析失败2：", parsed.error().message);
    return std::nullopt;
  }
  return std::move(*parsed);
}

std::string KoxLibUtils::removeSpaceAndNewline(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Tabs and other white space are kept, and spaces inside the text go as well as those at its
    // ends.
    if (c != ' ' && c != '\r' && c != '\n') out.push_back(c);
  }
  return out;
}

std::string KoxLibUtils::removeTheLastOneStr(std::string_view text) {
  if (text.empty()) return {};
  // For "aé" (bytes 61 C3 A9) end starts at 2, steps back over A9 to 1 and leaves "a".
  std::size_t end = text.size() - 1;
  // Step back over UTF-8 continuation bytes so a code point is never split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return std::string(text.substr(0, end));
}

bool KoxLibUtils::isBlankString(std::string_view text) { return platform::loose::isBlank(text); }

bool KoxLibUtils::isBlankString(const std::optional<std::string>& text) {
  return !text || isBlankString(std::string_view(*text));
}

bool KoxLibUtils::isBlankString(const platform::Json& value) {
  if (value.is_null()) return true;
  if (value.is_string()) return isBlankString(value.get_ref<const std::string&>());
  return false;
}

std::string KoxLibUtils::typeForImageData(std::string_view bytes) {
  if (bytes.empty()) return {};
  // Where char is signed, 0xFF would read as -1 and miss its case, hence the cast. Nothing after
  // the first byte is examined.
  switch (static_cast<unsigned char>(bytes[0])) {
    case 0xFF:
      return "jpeg";
    case 0x89:
      return "png";
    case 0x47:
      return "gif";
    case 0x49:
    case 0x4D:
      return "tiff";
    default:
      return {};
  }
}

std::string KoxLibUtils::videoPathWithFileName(std::string_view name) {
  const auto folder = platform::Paths::caches() / "Chat" / "Video";
  // The folder is made before the path is built; the video file itself is not created here.
  if (!platform::ensureDirectory(folder)) return {};
  auto file = platform::joinUnder(folder, std::string(name) + ".mp4");
  if (!file) return {};
  return file->string();
}

std::int64_t KoxLibUtils::durationWithVideo(std::string_view path) {
  const auto& tools = state().videoTools;
  if (!tools.durationMillis || path.empty()) return 0;
  const std::int64_t ms = tools.durationMillis(std::string(path));
  // A negative duration is reported as 0, so callers cannot tell a failed reading from an empty
  // video.
  return ms > 0 ? ms : 0;
}

// Replaces both tools at once; a member left empty counts as not installed.
void KoxLibUtils::setVideoTools(VideoTools tools) { state().videoTools = std::move(tools); }

std::optional<std::string> KoxLibUtils::thumbnailImageRequestWithVideoUrl(std::string_view path) {
  const auto& tools = state().videoTools;
  if (!tools.thumbnail || path.empty()) return std::nullopt;
  auto frame = tools.thumbnail(std::string(path));
  if (!frame) KOX_DEBUG("截取视频缩略图时发生错误，错误信息：", "no frame");
  return frame;
}

void KoxLibUtils::resetForTesting() {
  // Assigning a fresh state also drops the identifier source and the video tools, so a test that
  // needs them must install them again.
  state() = UtilsState{};
  setLogEnable(false);
}

// The two directions have different defaults: unknown text, "" included, reads as 2, while an
// unknown number is written as "1".
std::int64_t KoxMessageLocalStatusWithString(std::string_view text) { return text == "1" ? 1 : 2; }

std::string KoxMessageLocalStatusString(std::int64_t status) { return status == 2 ? "2" : "1"; }

std::int64_t KoxMessageStatusWithString(std::string_view text) {
  static constexpr std::array<std::pair<std::string_view, std::int64_t>, 7> kStatuses{
      {{"-1", -1}, {"0", 0}, {"1", 1}, {"2", 2}, {"3", 3}, {"4", 4}, {"8", 8}}};
  for (const auto& [spelling, value] : kStatuses) {
    if (text == spelling) return value;
  }
  // "5" has no row of its own but still reads as 5 through this default, as do "" and "7".
  return 5;
}

std::string KoxMessageStatusString(std::int64_t status) {
  switch (status) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 8:
      return std::to_string(status);
    default:
      // -1 is written correctly through this default. An unknown number such as 6 also becomes
      // "-1", whereas unknown text reads as 5.
      return "-1";
  }
}

std::int64_t KoxSessionTypeWithString(std::string_view text) { return text == "1" ? 1 : 2; }

std::string KoxSessionTypeString(std::int64_t type) {
  // Type 3 is distinct only when written; KoxSessionTypeWithString reads "3" as 2.
  if (type == 3) return "3";
  if (type == 2) return "2";
  return "1";
}

std::int64_t KoxUserTypeWithString(std::string_view text) { return text == "1" ? 1 : 2; }

std::string KoxUserTypeString(std::int64_t type) { return type == 2 ? "2" : "1"; }

}  // namespace ovra
