/*
 * Turns the JSON content of a custom message into the fields of a row, either a call or a share
 * card. make() picks the kind by the template name; the helpers read single values and fall back
 * to empty text or 0, so a missing or mistyped field does not stop the row.
 */
#include "OvraClientKit/Chat/Model/KoxCustomRowContent.h"

#include <cmath>
#include <cstdint>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Json.h"

namespace ovra {
namespace {

using platform::Json;

std::string customTextOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end() || !it->is_string()) return {};
  return it->get<std::string>();
}

// "duration" as an integer, from a number or a numeric text.
std::int64_t customIntegerOf(const Json& body, const char* key) {
  auto it = body.find(key);
  if (it == body.end()) return 0;
  if (it->is_number_integer()) return it->get<std::int64_t>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // 12.9 becomes 12. Converting a double beyond the 64-bit range is undefined, so magnitudes
    // from 9e18 up, infinity and NaN give 0.
    return std::isfinite(d) && std::fabs(d) < 9e18 ? static_cast<std::int64_t>(d) : 0;
  }
  if (it->is_string()) {
    try {
      // stoll reads the leading digits, so "42s" gives 42; text without a leading number or out of
      // range throws and ends as 0.
      return std::stoll(it->get<std::string>());
    } catch (...) {
      return 0;
    }
  }
  return 0;
}

std::string customBlankOr(const Json& body, const char* key) {
  std::string v = customTextOf(body, key);
  return kitUtils::isBlankString(v) ? std::string() : v;
}

}  // namespace

// The result is never null: content that is absent or not a JSON object returns a
// default-constructed one.
std::shared_ptr<const KoxCustomRowContent> KoxCustomRowContent::make(const KoxNoxMessage& record,
                                                                     bool isSender) {
  auto out = std::make_shared<KoxCustomRowContent>();
  if (!record.content.hasValue()) return out;
  const auto json = record.contentJson();
  if (!json || !json->is_object()) return out;
  const auto bodyIt = json->find("body");
  const Json none = Json::object();
  const Json& body = bodyIt != json->end() && bodyIt->is_object() ? *bodyIt : none;
  const bool hasBody = bodyIt != json->end() && bodyIt->is_object();

  const auto templateIt = json->find("template");
  if (templateIt != json->end() && templateIt->is_string() &&
      templateIt->get<std::string>() == "kox-rtcMedia") {
    out->kind = Kind::Call;
    // The kind is set before this check, so a call without stopAction still counts as a call, only
    // without text.
    if (!hasBody || !body.contains("stopAction")) return out;
    out->hasCallText = true;
    out->callText = kitUtils::transferStopAction(customTextOf(body, "stopAction"), isSender,
                                                 customIntegerOf(body, "duration"));
    const auto audio = body.find("onlyAudio");
    out->onlyAudio = audio != body.end() && audio->is_boolean() && audio->get<bool>();
    return out;
  }

  // Every other JSON object ends up here, whatever its template and even without a body; its
  // fields are then empty.
  out->kind = Kind::Share;
  out->shareTitle = customBlankOr(body, "shareTitle");
  out->title = customBlankOr(body, "title");
  const std::string html = customBlankOr(body, "content");
  if (!html.empty()) {
    // The cap is applied before the HTML is parsed, so the parser gets the shortened source. read
    // is a view with its own length, so its size is passed along.
    const std::string_view read =
        KitTextEngine::capSource(html, KoxRowLimits::kMaxTextSourceBytes, nullptr);
    out->body = platform::AttributedString::fromHtml(
        QString::fromUtf8(read.data(), static_cast<qsizetype>(read.size())));
  }
  out->imgUrl = customTextOf(body, "imgUrl");
  return out;
}

}  // namespace ovra
