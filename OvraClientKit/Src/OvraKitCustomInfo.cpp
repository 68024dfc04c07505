#include "OvraClientKit/Src/OvraKitCustomInfo.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/Text.h"

namespace ovra {
namespace {

using Info = OvraKitCustomInfo;

struct ColourKey {
  std::string_view key;
  std::optional<QColor> Info::*member;
  bool hasCompanion;  // opacity from "<key>A", 0 when missing; else opaque
};

// In the order of the settings table.
constexpr std::array<ColourKey, 16> kColours{{
    {"ReceiveBubble_backGround", &Info::receiveBubble_backGround, true},
    {"ReceiveText_Color", &Info::receiveText_Color, false},
    {"SenderBubble_backGround", &Info::senderBubble_backGround, true},
    {"SenderText_Color", &Info::senderText_Color, false},
    {"Chat_backGround", &Info::chat_backGround, true},
    {"QuickEntryItem_backgroundColor", &Info::quickEntryItem_backgroundColor, true},
    {"QuickEntryBottom_backgroundColor", &Info::quickEntryBottom_backgroundColor, true},
    {"Chat_time_textColor", &Info::Chat_time_textColor, true},
    {"imagePicker_barItemTextColor", &Info::imagePicker_barItemTextColor, false},
    {"imagePicker_naviBgColor", &Info::imagePicker_naviBgColor, false},
    {"ChatBox_backGroundColor", &Info::ChatBox_backGroundColor, true},
    {"ChatBox_lineColor", &Info::ChatBox_lineColor, false},
    {"Toast_backGroundColor", &Info::Toast_backGroundColor, true},
    {"Toast_textColor", &Info::Toast_textColor, false},
    {"VoiceButton_textColor", &Info::VoiceButton_textColor, true},
    {"VoiceButton_highlight_textColor", &Info::VoiceButton_highlight_textColor, true},
}};

constexpr std::array<std::pair<std::string_view, double Info::*>, 4> kNumbers{{
    {"ReceiveBubble_cornerRadius", &Info::receiveBubble_cornerRadius},
    {"SenderBubble_cornerRadius", &Info::senderBubble_cornerRadius},
    {"Portrait_cornerRadius", &Info::portrait_cornerRadius},
    {"QuickEntryItem_cornerRadius", &Info::quickEntryItem_cornerRadius},
}};

constexpr std::array<std::pair<std::string_view, bool Info::*>, 7> kSwitches{{
    {"ChatBox_voiceButton_enable", &Info::ChatBox_voiceButton_enable},
    {"Chat_ovraRobotName_show", &Info::Chat_ovraRobotName_show},
    {"Chat_visitorName_show", &Info::Chat_visitorName_show},
    {"Chat_ovraRobotName_enable", &Info::Chat_ovraRobotName_enable},
    {"Chat_visitorName_enable", &Info::Chat_visitorName_enable},
    {"Chat_ovraRobot_portrait_enable", &Info::Chat_ovraRobot_portrait_enable},
    {"Chat_visitor_portrait_enable", &Info::Chat_visitor_portrait_enable},
}};

void clear(Info& info) {
  for (const auto& c : kColours) info.*c.member = std::nullopt;
  for (const auto& [key, member] : kNumbers) info.*member = 0;
  for (const auto& [key, member] : kSwitches) info.*member = false;
  info.ChatBox_textview_placeholder.clear();
}

void load(Info& info) {
  auto dictionary = kitUtils::getPlistFile(Info::kPlistName);
  if (!dictionary) {
    KIT_DEBUG("customInfo not found in OvraClient.bundle");
    return;
  }
  info.loadDictionary(*dictionary);
  // The host's list is written as it is, less anything that looks like a secret or a query.
  kitUtils::consoleLog("customDic = " + platform::redactedJsonText(*dictionary));
}

}  // namespace

std::shared_ptr<OvraKitCustomInfo> OvraKitCustomInfo::shareCustomInfo() {
  static const auto shared = [] {
    auto info = std::make_shared<OvraKitCustomInfo>(Key{});
    load(*info);
    return info;
  }();
  return shared;
}

std::optional<QColor> OvraKitCustomInfo::colorWithHexString(std::string_view hex, double alpha) {
  const std::string text = platform::toUpper(platform::trimWhitespace(hex));
  if (text.size() < 6) return std::nullopt;
  const auto rgb = platform::hexDecode(std::string_view(text).substr(0, 6));
  if (!rgb) return std::nullopt;
  QColor colour(static_cast<unsigned char>((*rgb)[0]), static_cast<unsigned char>((*rgb)[1]),
                static_cast<unsigned char>((*rgb)[2]));
  colour.setAlphaF(static_cast<float>(std::clamp(std::isnan(alpha) ? 0.0 : alpha, 0.0, 1.0)));
  return colour;
}

void OvraKitCustomInfo::loadDictionary(const platform::Json& dictionary) {
  if (!dictionary.is_object()) return;
  for (const auto& c : kColours) {
    const platform::Json* value = platform::jsonMember(dictionary, c.key);
    if (!value || !value->is_string()) continue;
    double alpha = 1.0;
    if (c.hasCompanion) {
      const platform::Json* companion = platform::jsonMember(dictionary, std::string(c.key) + "A");
      alpha = companion ? platform::loose::doubleOf(*companion) : 0.0;
    }
    this->*c.member = colorWithHexString(value->get_ref<const std::string&>(), alpha);
  }
  for (const auto& [key, member] : kNumbers) {
    if (const platform::Json* v = platform::jsonMember(dictionary, key)) {
      this->*member = platform::loose::doubleOf(*v);
    }
  }
  for (const auto& [key, member] : kSwitches) {
    if (const platform::Json* v = platform::jsonMember(dictionary, key)) {
      this->*member = platform::loose::boolOf(*v);
    }
  }
  if (auto placeholder = platform::jsonString(dictionary, "ChatBox_textview_placeholder")) {
    ChatBox_textview_placeholder = *placeholder;
  }
}

std::shared_ptr<KoxLibBaseModel> OvraKitCustomInfo::copy() const { return shareCustomInfo(); }

void OvraKitCustomInfo::resetForTesting() {
  auto shared = shareCustomInfo();
  clear(*shared);
  load(*shared);
}

}  // namespace ovra
