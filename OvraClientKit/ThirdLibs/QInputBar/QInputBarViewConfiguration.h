// The settings an input-bar kit bar (QInputBarView) is built from: colours, the optional send
// button that takes the extend switch's place, which switches show, the hold-to-talk title,
// whether return sends, and the height animation's duration. Made by the caller, handed to
// QInputBarView::setupWithConfiguration once.
//
//   auto config = QInputBarViewConfiguration::defaultInputBarViewConfiguration();
//   config.voiceButtonHidden = true;
//   bar->setupWithConfiguration(std::move(config));
#pragma once

#include <QColor>
#include <QString>
#include <memory>
#include <optional>

namespace ovra {

namespace platform {
class Button;
}

class QInputBarViewConfiguration {
 public:
  QInputBarViewConfiguration();
  ~QInputBarViewConfiguration();
  QInputBarViewConfiguration(QInputBarViewConfiguration&&) noexcept;
  QInputBarViewConfiguration& operator=(QInputBarViewConfiguration&&) noexcept;

  // The kit's named colours: "q_input_gray_bg", "q_border223", "q_black_gray", "q_input",
  // "q_black_white"; the send button absent, "按住说话" as the title, every switch shown.
  static QInputBarViewConfiguration defaultInputBarViewConfiguration();

  QColor inputBarBackgroundColor;
  QColor inputBarBoardColor;  // the top hairline
  QColor textColor;
  QColor textViewBackgroundColor;
  QColor recordButtonTitleColor;
  // Placed at the right end in its own size; the bar takes it over.
  std::unique_ptr<platform::Button> rightSendButton;
  // Unset: "按住说话".
  std::optional<QString> speakButtonTitle;
  bool voiceButtonHidden = false;
  bool extendButtonHidden = false;
  bool emotionButtonHidden = false;
  bool keyboardSendEnabled = true;
  double inputBarHeightChangeAnimationDuration = 0.2;  // seconds; 0 means the default
};

}  // namespace ovra
