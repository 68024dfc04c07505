// The time line above a chat row: the message's chat caption, centred, or nothing.
#pragma once

#include "OvraClientKit/Category/KitDate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Label;
}

namespace ovra {

class KoxRowText;

class NoxMessageTopTimeView : public platform::View {
 public:
  explicit NoxMessageTopTimeView(const QRectF& frame = QRectF());

  platform::Label* showTimeLabel() const { return showTimeLabel_; }
  void messageShowTimeLine(kit::Date date, bool show);
  // Shows the time line its row's layout model made (null: none), laying nothing out.
  void showTimeText(const KoxRowText* text);

  void layoutSubviews() override;

 private:
  platform::Label* showTimeLabel_ = nullptr;
};

}  // namespace ovra
