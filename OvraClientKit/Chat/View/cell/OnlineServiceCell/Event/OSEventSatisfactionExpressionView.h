// One rating level of the inline survey row: the level's face icon (grey until chosen) over
// its caption. The row binds a level to it and takes its taps.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class Label;
}  // namespace ovra::platform

namespace ovra {

class OvraSatisfactionStarModel;

class OSEventSatisfactionExpressionView : public platform::View {
 public:
  explicit OSEventSatisfactionExpressionView(const QRectF& frame = QRectF());

  platform::Label* content() const { return content_; }
  platform::Button* icon() const { return icon_; }
  std::shared_ptr<OvraSatisfactionStarModel> obj;  // the level shown

  // Caption, the level's grey and coloured faces, and whether it shows as chosen.
  void setupContent(std::int64_t level, const std::string& title, bool gray);
  void didClickIconBtnAction(bool selected);

  void layoutSubviews() override;

 private:
  platform::Label* content_ = nullptr;
  platform::Button* icon_ = nullptr;
};

}  // namespace ovra
