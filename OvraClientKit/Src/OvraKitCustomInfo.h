// The host's look and feel: the property list "customInfo" of OvraClient.bundle read once
// per process into 28 typed settings that cells, the row layout, the input box, the
// quick-entry bar, the photo picker and the toast read when they build or lay themselves
// out. One shared object; setters change it for every view built afterwards.
// A colour key missing, shorter than six characters or not hexadecimal leaves its colour
// unset, so the reader's own default applies; a colour whose opacity companion ("<key>A")
// is missing is fully transparent.
//
//   auto info = OvraKitCustomInfo::shareCustomInfo();
//   QColor fill = info->senderBubble_backGround.value_or(kDefaultBubble);
#pragma once

#include <QColor>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraKitCustomInfo : public KoxLibBaseModel {
  struct Key {};

 public:
  static constexpr std::string_view kClassName = "OvraKitCustomInfo";
  static constexpr std::string_view kPlistName = "customInfo";

  std::optional<QColor> receiveBubble_backGround;
  double receiveBubble_cornerRadius = 0;
  std::optional<QColor> receiveText_Color;
  std::optional<QColor> senderBubble_backGround;
  double senderBubble_cornerRadius = 0;
  std::optional<QColor> senderText_Color;
  double portrait_cornerRadius = 0;
  std::optional<QColor> chat_backGround;
  std::optional<QColor> quickEntryItem_backgroundColor;
  double quickEntryItem_cornerRadius = 0;
  std::optional<QColor> quickEntryBottom_backgroundColor;
  bool ChatBox_voiceButton_enable = false;
  std::string ChatBox_textview_placeholder;
  std::optional<QColor> Chat_time_textColor;
  std::optional<QColor> imagePicker_barItemTextColor;
  std::optional<QColor> imagePicker_naviBgColor;
  std::optional<QColor> ChatBox_backGroundColor;
  std::optional<QColor> ChatBox_lineColor;
  std::optional<QColor> Toast_backGroundColor;
  std::optional<QColor> Toast_textColor;
  bool Chat_ovraRobotName_show = false;
  bool Chat_visitorName_show = false;
  bool Chat_ovraRobotName_enable = false;
  bool Chat_visitorName_enable = false;
  bool Chat_ovraRobot_portrait_enable = false;
  bool Chat_visitor_portrait_enable = false;
  std::optional<QColor> VoiceButton_textColor;
  std::optional<QColor> VoiceButton_highlight_textColor;

  // Only shareCustomInfo() makes one.
  explicit OvraKitCustomInfo(Key) {}
  OvraKitCustomInfo(const OvraKitCustomInfo&) = delete;
  OvraKitCustomInfo& operator=(const OvraKitCustomInfo&) = delete;

  // The one object; the first call reads "customInfo".
  static std::shared_ptr<OvraKitCustomInfo> shareCustomInfo();
  // Six hexadecimal digits (either case, blanks and line ends around them ignored) as an RGB
  // colour with alpha (clamped to 0...1); nullopt for anything shorter or not hexadecimal.
  static std::optional<QColor> colorWithHexString(std::string_view hex, double alpha);

  // Sets every setting from a customInfo dictionary (what loading does with the file).
  void loadDictionary(const platform::Json& dictionary);
  // The shared object itself.
  std::shared_ptr<KoxLibBaseModel> copy() const override;
  std::string_view className() const override { return kClassName; }

  // Clears the shared object and reads the current bundle's list again (tests).
  static void resetForTesting();
};

}  // namespace ovra
