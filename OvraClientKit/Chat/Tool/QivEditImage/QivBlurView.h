// A clipping view over a blurred background; the editor's again-shoot button sits in one
// with the blur hidden.
#pragma once

#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class VisualEffectView;
}

class QivBlurView : public platform::View {
 public:
  explicit QivBlurView(const QRectF& frame = QRectF());

  platform::VisualEffectView* blurView();
  void layoutSubviews() override;

 private:
  platform::VisualEffectView* blurView_ = nullptr;
};

}  // namespace ovra
