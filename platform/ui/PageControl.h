// A row of page dots: the current page highlighted; a tap on the left or right half moves
// one page and sends kControlEventValueChanged. Owned like any view.
#pragma once

#include <QColor>

#include "platform/ui/Control.h"

namespace ovra::platform {

class PageControl : public Control {
  Q_OBJECT

 public:
  explicit PageControl(const QRectF& frame = QRectF());

  int numberOfPages() const { return numberOfPages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return currentPage_; }
  // Clamped to the pages; sends no event (as a programmatic change).
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  void setPageIndicatorTintColor(const QColor& color);
  void setCurrentPageIndicatorTintColor(const QColor& color);
  QSizeF sizeForNumberOfPages(int pages) const;

  void touchesEnded(const Touches& touches, const TouchEvent& event) override;
  void draw(QPainter& painter) override;
  std::string debugDescription() const override;

 private:
  void updateVisibility();

  int numberOfPages_ = 0;
  int currentPage_ = 0;
  bool hidesForSinglePage_ = false;
  QColor dot_ = QColor(255, 255, 255, 90);
  QColor current_ = Qt::white;
};

}  // namespace ovra::platform
