// One text of a chat row as its layout model made it for the row's width: the styled text
// the row shows (links, numbers and emoji pictures already in place), laid out once with its
// style, and the size it takes. Cells hand the layout to their label, which draws it as it is:
// nothing is measured, laid out or copied when a cell shows a row. Taps on its highlights raise
// their router events from the view that shows it last.
//
//   auto text = KoxRowText::make(styled, KitTextEngine::labelStyle(font), width);
//   double h = text->size().height();          // what the row's geometry is made from
//   text->showIn(*cell->chatLabel());          // the label draws it; taps come from the label
#pragma once

#include <QSizeF>
#include <QString>
#include <cstddef>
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

  // Plain text in the style's font and colour, laid out the same way without a document.
  static std::shared_ptr<KoxRowText> makePlain(const QString& text,
                                               const platform::TextLayout::Style& style,
                                               double width);

  const platform::AttributedString& text() const { return layout_->text(); }
  const platform::TextLayout::Style& style() const { return layout_->style(); }
  // The text laid out for width() (not laid out when the text is empty).
  const std::shared_ptr<const platform::TextLayout>& layout() const { return layout_; }
  // Whole points, as the kit's text engine measures.
  QSizeF size() const { return size_; }
  double width() const { return width_; }
  // Bytes the kept text is reckoned to hold, its document and its layout (an estimate that
  // grows with its length).
  std::size_t memoryCost() const;
  // The text was longer than a row lays out and was cut.
  bool isCut() const { return cut_; }
  void setCut(bool cut) { cut_ = cut; }

  // Shows the text in label with its style; taps on highlights raise from tapSource, the
  // label when none is given.
  void showIn(platform::Label& label, platform::View* tapSource = nullptr) const;

 private:
  std::shared_ptr<const platform::TextLayout> layout_;
  QSizeF size_;
  std::size_t units_ = 0;
  double width_ = 0;
  bool cut_ = false;
  std::shared_ptr<KitTextTapTarget> target_;
};

}  // namespace ovra
