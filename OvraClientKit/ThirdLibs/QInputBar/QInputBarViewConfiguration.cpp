/*
 * Supplies the configuration's special members and its light-appearance default colours.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewConfiguration.h"

#include "platform/ui/Button.h"

namespace ovra {

// These are defined here because the header only forward-declares Button, and destroying the
// unique_ptr to it needs the complete type.
QInputBarViewConfiguration::QInputBarViewConfiguration() = default;
QInputBarViewConfiguration::~QInputBarViewConfiguration() = default;
QInputBarViewConfiguration::QInputBarViewConfiguration(QInputBarViewConfiguration&&) noexcept =
    default;
QInputBarViewConfiguration& QInputBarViewConfiguration::operator=(
    QInputBarViewConfiguration&&) noexcept = default;

QInputBarViewConfiguration QInputBarViewConfiguration::defaultInputBarViewConfiguration() {
  // Only colours are assigned; the switches, title, send button and duration keep the header's
  // initial values.
  QInputBarViewConfiguration config;
  // The kit's named colours, in their light appearance.
  config.inputBarBackgroundColor = QColor(242, 242, 242);  // "q_input_gray_bg"
  config.inputBarBoardColor = QColor(223, 223, 223);       // "q_border223"
  config.textColor = QColor(51, 51, 51);                   // "q_black_gray"
  config.textViewBackgroundColor = QColor(255, 255, 255);  // "q_input"
  config.recordButtonTitleColor = QColor(51, 51, 51);      // "q_black_white"
  return config;
}

}  // namespace ovra
