// One comment tag of the inline survey row: a rounded outlined title, orange when chosen,
// grey otherwise. The row places it and takes its taps.
#pragma once

#include <string>

#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
}

namespace ovra {

class OSEventSatisfactionTagView : public platform::View {
 public:
  explicit OSEventSatisfactionTagView(const QRectF& frame = QRectF());

  platform::Button* content() const { return content_; }

  void setupContent(const std::string& text);
  // The chosen (YES) or plain look.
  void didClickTagBtnAction(bool selected);
  bool isChosen() const { return chosen_; }

  void layoutSubviews() override;

 private:
  platform::Button* content_ = nullptr;
  bool chosen_ = false;
};

}  // namespace ovra
