// The bar at the top of a navigation controller: the top controller's title (or title view),
// its left items or a back button, and its right items. Owned by its NavigationController's
// view; rebuilt from a NavigationItem whenever the stack or the item changes.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <functional>
#include <vector>

#include "platform/ui/NavigationItem.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class Button;

class NavigationBar : public View {
  Q_OBJECT

 public:
  // Height of the bar's content, below the status bar area.
  static constexpr double kContentHeight = 44;

  explicit NavigationBar(const QRectF& frame = QRectF());
  ~NavigationBar() override;

  // Shows item; a back button (calling back) replaces empty left items when backTitle is set.
  void showItem(const NavigationItem& item, const QString& backTitle, std::function<void()> back);
  QString title() const { return title_; }
  // Space above the content (the status bar; the top safe-area inset by default).
  double topInset() const { return topInset_; }
  void setTopInset(double inset);

  QColor titleColor() const { return titleColor_; }
  void setTitleColor(const QColor& color);
  void setTitleFont(const QFont& font);
  // Title colour of the bar's buttons.
  void setTintColor(const QColor& color) { tintColor_ = color; }
  // The back button while shown (tests tap it).
  Button* backButton() const { return backButton_; }

  void layoutSubviews() override;
  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  Button* makeButton(const BarButtonItem& item);
  void clearItems();

  QString title_;
  QColor titleColor_ = Qt::black;
  QColor tintColor_ = QColor(0, 122, 255);
  QFont titleFont_;
  double topInset_ = 0;
  std::vector<View*> left_;
  std::vector<View*> right_;
  View* titleView_ = nullptr;
  Button* backButton_ = nullptr;
};

}  // namespace ovra::platform
