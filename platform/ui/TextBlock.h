// A plain view that draws a block of wrapped text in one font and colour, centred or aligned,
// within insets. Used by the alert, HUD and toast views, which need no rich text.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"

namespace ovra::platform {

class TextBlock : public View {
  Q_OBJECT

 public:
  explicit TextBlock(const QString& text = QString(), const QRectF& frame = QRectF());

  QString text() const { return text_; }
  void setText(const QString& text);
  void setFont(const QFont& font);
  void setTextColor(const QColor& color);
  QColor textColor() const { return color_; }
  QFont font() const { return font_; }
  void setAlignment(Qt::Alignment alignment);
  void setInsets(const EdgeInsets& insets);
  // Every line this tall, the text centred in it (0: the font's own spacing).
  void setLineHeight(double lineHeight);

  // Height needed for size.width (width kept), or the one-line width when narrower.
  QSizeF sizeThatFits(const QSizeF& size) const override;
  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  QString text_;
  QFont font_;
  QColor color_ = Qt::black;
  Qt::Alignment alignment_ = Qt::AlignCenter;
  EdgeInsets insets_;
  double lineHeight_ = 0;
};

}  // namespace ovra::platform
