// The voice row: a speaker icon, the length in whole seconds, an unread red dot and a
// transparent button over the whole bubble, on the base row. The row plays nothing: a tap
// raises HuvRouterEventVoiceTapEventName with the row, its icon and its dot, and the chat
// screen plays, animates the icon and hides the dot. The dot also hides once the voice read
// marks say the message was heard.
//
//   cell->setModelFrame(frame);   // "12''" for a voiceDuration of 12,345 ms
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class View;
}

namespace ovra {

class KoxNoxMessage;

class NoxChatMessageVoiceCell : public NoxChatMessageBaseCell {
 public:
  static constexpr double kIconAnimationSeconds = 0.8;

  explicit NoxChatMessageVoiceCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::Button* voiceButton() const { return voiceButton_; }
  platform::Label* durationLabel() const { return durationLabel_; }
  platform::ImageView* voiceIcon() const { return voiceIcon_; }
  platform::View* redView() const { return redView_; }

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  void voiceButtonClicked(platform::Button& button);
  // The local WAV of a voice file: Caches/Chat/File/<name without extension>.wav.
  static std::string mediaPath(std::string_view path);
  // Whole seconds shown for a length in milliseconds: under one second but not zero counts
  // as one, otherwise truncated.
  static std::int64_t shownSeconds(std::int64_t millis);

 private:
  void applySide(bool isSender);
  void applyRedDot(const KoxNoxMessage& record);

  platform::ImageView* voiceIcon_ = nullptr;
  std::optional<bool> shownSide_;  // the side the icon's frames are of
  platform::Label* durationLabel_ = nullptr;
  platform::Button* voiceButton_ = nullptr;
  platform::View* redView_ = nullptr;
};

}  // namespace ovra
