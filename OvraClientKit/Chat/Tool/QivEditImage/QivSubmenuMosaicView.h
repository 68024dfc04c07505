// The mosaic strip of the edit menu: two brush types (square mosaic, image brush) and the back
// button over a thin separator; rebuilt on every layout pass, keeping the selected type.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
}

class QivSubmenuMosaicView : public platform::View {
 public:
  explicit QivSubmenuMosaicView(const QRectF& frame = QRectF());

  std::int64_t currentTypeIndex = 0;
  std::function<void(std::int64_t)> selectedMosaicType;
  std::function<void()> goBack;

  void layoutSubviews() override;
  void createSubmenu();
  void mosaicTypeBtnClicked(platform::Button& button);
  void backToPreviousStep(platform::Button& button);
};

}  // namespace ovra
