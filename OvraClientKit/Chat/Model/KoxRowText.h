// One text of a chat row as its layout model made it for the row's width: the styled text
// the row shows (links, numbers and emoji pictures already in place), the style it is laid
// out with and the size it takes. Cells show it as it is and measure nothing; taps on its
// highlights raise their router events from the view that shows it last.
//
//   auto text = KoxRowText::make(styled, KitTextEngine::labelStyle(font), width);
//   double h = text->size().height();          // what the row's geometry is made from
//   text->showIn(*cell->chatLabel());          // the label draws it; taps come from the label
#pragma once

#include <QSizeF>
#include <memory>

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextLayout.h"

namespace ovra::platform {
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class KitTextTapTarget;

class KoxRowText {
 public:
  // Lays text out with style in width (<= 0: unlimited). target, when given, is the one the
  // text's highlights were made with.
  static std::shared_ptr<KoxRowText> make(platform::AttributedString text,
                                          const platform::TextLayout::Style& style, double width,
                                          std::shared_ptr<KitTextTapTarget> target = nullptr);

  const platform::AttributedString& text() const { return text_; }
  const platform::TextLayout::Style& style() const { return style_; }
  // Whole points, as the kit's text engine measures.
  QSizeF size() const { return size_; }
  double width() const { return width_; }
  // The text was longer than a row lays out and was cut.
  bool isCut() const { return cut_; }
  void setCut(bool cut) { cut_ = cut; }

  // Shows the text in label with its style; taps on highlights raise from tapSource, the
  // label when none is given.
  void showIn(platform::Label& label, platform::View* tapSource = nullptr) const;

 private:
  platform::AttributedString text_;
  platform::TextLayout::Style style_;
  QSizeF size_;
  double width_ = 0;
  bool cut_ = false;
  std::shared_ptr<KitTextTapTarget> target_;
};

}  // namespace ovra
