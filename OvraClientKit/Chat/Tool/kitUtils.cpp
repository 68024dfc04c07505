/*
 * Implements the kit's shared helpers, many of which hand straight over to the platform layer, the
 * date helpers or KoxLibUtils. Those with logic of their own answer bad or absent input with an
 * empty string, nullopt, a null pointer or a default instead of an error. The class keeps no data
 * itself: the log switch lives in the platform log and the voice read marks in the user defaults.
 */
#include "OvraClientKit/Chat/Tool/kitUtils.h"

#include <QUrl>
#include <QUrlQuery>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/JsonLookup.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"
#include "platform/ui/Application.h"
#include "platform/ui/Image.h"
#include "platform/ui/MimeType.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

// Pads to at least two digits and never cuts: 5 gives "05" and 125 gives "125". The buffer has
// room for the longest 64-bit number with its sign.
std::string twoDigits(std::int64_t n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%02lld", static_cast<long long>(n));
  return buf;
}

// A missing member and a null one both read as "", and other values are compared as text.
std::string markValue(const platform::Json& mark, std::string_view key) {
  const platform::Json* v = platform::jsonMember(mark, key);
  return v && !v->is_null() ? platform::loose::textOf(*v) : std::string();
}

}  // namespace

void kitUtils::setLogEnable(bool on) { platform::Log::setEnabled(kLogPrefix, on); }

bool kitUtils::getLogEnable() { return platform::Log::isEnabled(kLogPrefix); }

void kitUtils::customLogWithFunction(std::string_view function, int lineNumber,
                                     std::string_view text) {
  if (!getLogEnable()) return;
  platform::Log::debug(kLogPrefix, function, lineNumber, text);
}

void kitUtils::consoleLog(std::string_view text) { platform::Log::console(kConsolePrefix, text); }

void kitUtils::traceLog(std::string_view text) { platform::Log::info(kConsolePrefix, text); }

std::string kitUtils::getMsgUUID() { return platform::makeUuid(); }

std::string kitUtils::getNowTimestampWithSec() { return KoxLibUtils::getNowTimestampWithSec(); }

std::string kitUtils::RandomString() { return platform::randomString(10, kNonceAlphabet); }

std::string kitUtils::getDeviceUDID() { return KoxLibUtils::getDeviceUDID(); }

std::string kitUtils::md5StringFromString(std::string_view text) { return platform::md5Hex(text); }

std::string kitUtils::sha256HashFor(std::string_view text) { return platform::sha256Hex(text); }

std::string kitUtils::removeTheLastOneStr(std::string_view text) {
  return KoxLibUtils::removeTheLastOneStr(text);
}

bool kitUtils::isBlankString(std::string_view text) { return KoxLibUtils::isBlankString(text); }

bool kitUtils::isBlankString(const std::optional<std::string>& text) {
  return KoxLibUtils::isBlankString(text);
}

bool kitUtils::isBlankString(const platform::Json& value) {
  return KoxLibUtils::isBlankString(value);
}

std::optional<std::string> kitUtils::DataTOjsonString(const platform::Json& value) {
  auto text = kit::lookup::jsonString(value);
  if (!text) KIT_DEBUG("Got an error: ", "not a JSON object or array");
  return text;
}

std::optional<platform::Json> kitUtils::dictionaryWithJsonString(std::string_view text) {
  auto parsed = platform::parseJson(text);
  if (!parsed) {
    KIT_DEBUG("json解析失败3：", parsed.error().message, " json length: ", text.size());
    return std::nullopt;
  }
  // Only a dictionary or an array is a result; a bare 5, "x" or true is refused like bad text.
  if (!parsed->is_object() && !parsed->is_array()) {
    KIT_DEBUG("json解析失败3：", "not an object or array", " json length: ", text.size());
    return std::nullopt;
  }
  // Moves the parsed tree out of the local result, which saves a deep copy of a large document.
  return std::move(*parsed);
}

std::optional<platform::Json> kitUtils::dictionaryWithJsonString(
    const std::optional<std::string>& text) {
  return text ? dictionaryWithJsonString(std::string_view(*text)) : std::nullopt;
}

kit::Date kitUtils::getDateTimeFromMilliSeconds(std::int64_t millis) {
  return kit::dateFromMillis(millis);
}

std::string kitUtils::getDateString(kit::Date date, std::string_view pattern) {
  return kit::dateext::stringFromDateWithFormat(date, pattern);
}

std::string kitUtils::getTimestampString(std::int64_t millis) {
  // "yyyy", not the week-based "YYYY", which shows next year in the last days of December.
  return getDateString(kit::dateFromMillis(millis), "yyyy.MM.dd HH:mm");
}

std::string kitUtils::formattedDateDescription(kit::Date date) {
  using namespace kit::dateext;
  const kit::Date today = kit::now();
  // Comparing the formatted days asks for the same calendar day, not for less than 24 hours: 23:59
  // last night is not today at 00:01.
  if (stringWithDateFormat(date, "yyyy-MM-dd") == stringWithDateFormat(today, "yyyy-MM-dd")) {
    return stringWithDateFormat(date, "HH:mm");
  }
  if (dayIndexSinceNow(date) == -1) return stringWithDateFormat(date, "昨天 HH:mm");
  // Dates before yesterday and future days both end here, and the text carries no year.
  return stringWithDateFormat(date, "MM月dd日 HH:mm");
}

std::string kitUtils::dateStringFromNumberTimer(double secondsSince1970) {
  // Rounds to the nearest millisecond, since the product of a fractional second may land just
  // below the whole number and a plain cast would lose one.
  return formattedDateDescription(kit::dateFromMillis(std::llround(secondsSince1970 * 1000.0)));
}

// The hour part appears only from 3600 on: 3599 gives "59:59", while 3725 gives 1 hour and a rest
// of 125 seconds, so "01:02:05".
std::string kitUtils::transferHHMMSSFromSS(std::int64_t seconds) {
  const std::int64_t s = std::max<std::int64_t>(0, seconds);
  const std::string mmss = twoDigits((s % 3600) / 60) + ":" + twoDigits(s % 60);
  return s >= 3600 ? twoDigits(s / 3600) + ":" + mmss : mmss;
}

std::string kitUtils::formattedDuration(double seconds) {
  // NaN, infinity and negatives become 0 before the cast, which would be undefined for the first
  // two. Fractions are dropped, so 65.9 shows "01:05", and minutes run on past an hour: 3700 shows
  // "61:40".
  const auto whole = std::isfinite(seconds) && seconds > 0 ? static_cast<std::int64_t>(seconds) : 0;
  const std::string text = twoDigits(whole / 60) + ":" + twoDigits(whole % 60);
  KIT_DEBUG("formattedDuration ", text);
  return text;
}

bool kitUtils::isSameDay(std::int64_t millis1, std::int64_t millis2) {
  return kit::dateext::isSameDay(kit::dateFromMillis(millis1), kit::dateFromMillis(millis2));
}

// Reads the whole stored array, appends and writes it back. Marks are not compared with those
// already there, and the reader takes the first match, so an earlier mark for the same three
// values wins over a later one.
void kitUtils::saveNSUserDefaults(const platform::Json& mark) {
  auto& defaults = platform::UserDefaults::standard();
  platform::Json marks = defaults.array(kVoiceReadKey).value_or(platform::Json::array());
  marks.push_back(mark);
  if (auto status = defaults.setArray(kVoiceReadKey, marks); !status) {
    KIT_DEBUG("voice read mark not saved: ", status.error().message);
  }
}

std::string kitUtils::readNSUserDefaultsVoiceReadStatus(std::string_view msgId,
                                                        std::string_view from,
                                                        std::string_view to) {
  const auto marks = platform::UserDefaults::standard().array(kVoiceReadKey);
  if (!marks) return {};
  for (const auto& mark : *marks) {
    if (!mark.is_object()) continue;
    // Only the presence of the four keys is checked; a null value passes and is then read as "".
    const bool complete = mark.contains("msgId") && mark.contains("from") && mark.contains("to") &&
                          mark.contains("read");
    if (!complete) continue;
    if (markValue(mark, "msgId") == msgId && markValue(mark, "from") == from &&
        markValue(mark, "to") == to) {
      return markValue(mark, "read");
    }
  }
  return {};
}

// Each text is worded from the side of the reader, so isSender picks between two forms of the same
// event: "refuse" tells the caller that the other side declined and the callee that they did. Only
// "hangup" uses the duration, where 65 gives "通话时长 01:05". An unknown action gives "".
std::string kitUtils::transferStopAction(std::string_view action, bool isSender,
                                         std::int64_t duration) {
  const std::string length = duration >= 1 ? transferHHMMSSFromSS(duration) : std::string();
  if (action == "cancel") return isSender ? "已取消" : "对方已取消";
  if (action == "hangup") return "通话时长 " + length;
  if (action == "refuse") return isSender ? "对方已拒绝" : "已拒绝";
  if (action == "no_response") return isSender ? "对方无应答" : "未接通";
  if (action == "busy") return isSender ? "对方忙线中" : "忙线未接听";
  return {};
}

std::string kitUtils::getFileIdFromUrl(std::string_view url) {
  // The size is passed along because a string_view need not end in a zero byte.
  const QUrl parsed(QString::fromUtf8(url.data(), static_cast<qsizetype>(url.size())));
  const QStringList values =
      QUrlQuery(parsed).allQueryItemValues(QStringLiteral("fileId"), QUrl::FullyDecoded);
  // With "?fileId=a&fileId=b" the result is "b".
  return values.isEmpty() ? std::string() : values.last().toStdString();
}

std::optional<platform::Json> kitUtils::getPlistFile(std::string_view name) {
  auto path = platform::ResourceBundle::main().pathForResource(
      std::string("OvraClient.bundle/") + std::string(name), "plist");
  if (!path) return std::nullopt;
  auto dictionary = platform::readPropertyList(*path);
  // A property list may also have an array or a plain value at its root; callers are promised a
  // dictionary, so those are refused like a read error.
  if (!dictionary || !dictionary->is_object()) {
    KIT_DEBUG("plist unreadable: ", dictionary ? "not a dictionary" : dictionary.error().message);
    return std::nullopt;
  }
  return std::move(*dictionary);
}

platform::Image kitUtils::imageNamed(std::string_view name, std::string_view bundleName) {
  // The bundle is addressed as a folder: "x" in "OvraClient" becomes "OvraClient.bundle/x".
  const std::string resource = std::string(bundleName) + ".bundle/" + std::string(name);
  return platform::Image::named(QString::fromStdString(resource));
}

platform::Image kitUtils::kitImage(std::string_view name) { return imageNamed(name, "OvraClient"); }

std::string kitUtils::mimeTypeForFileAtPath(std::string_view path) {
  std::error_code ec;
  const std::filesystem::path file(path);
  // The error_code form of exists() reports a failed lookup as false instead of throwing, so such
  // a path gets the default type too.
  if (path.empty() || !std::filesystem::exists(file, ec)) {
    consoleLog("mimeTypeForFileAtPath 默认 application/octet-stream");
    return std::string(kDefaultMimeType);
  }
  std::string extension = file.extension().string();
  // extension() keeps the dot, while the type lookup is given the bare "mp4".
  if (!extension.empty()) extension.erase(0, 1);
  std::string type = platform::mimeTypeForPathExtension(extension);
  if (type.empty()) return std::string(kDefaultMimeType);
  consoleLog("mimeTypeForFileAtPath = " + type);
  return type;
}

platform::ViewController* kitUtils::Vog_GetController() {
  platform::Window* window = platform::Application::shared().keyWindow();
  return window ? Vog_GetCurrentViewControllerFrom(window->rootViewController()) : nullptr;
}

// Walks down one screen at a time until nothing lies in front. A presented screen is followed
// before a navigation stack, because it covers the whole stack. For a stack whose visible page has
// presented a sheet, the walk goes stack, page, sheet. A null start returns null.
platform::ViewController* kitUtils::Vog_GetCurrentViewControllerFrom(
    platform::ViewController* controller) {
  while (controller) {
    if (platform::ViewController* presented = controller->presentedViewController()) {
      controller = presented;
    } else if (auto* nav = dynamic_cast<platform::NavigationController*>(controller);
               nav && nav->visibleViewController() && nav->visibleViewController() != nav) {
      controller = nav->visibleViewController();
    } else {
      break;
    }
  }
  return controller;
}

}  // namespace ovra
