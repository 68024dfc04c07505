// A push button: per-state title, title colour, image and background image (falling back to
// the normal state), a title font, content/title/image insets, and an enlarged hit edge that
// lets a small button take touches around it.
//
//   auto* send = parent->addSubview(std::make_unique<Button>(QRectF(300, 8, 60, 30)));
//   send->setTitle("Send", kControlStateNormal);
//   send->setEnlargedEdge(EdgeInsets{10, 10, 10, 10});
//   send->addTarget(kControlEventTouchUpInside, [](Control&) { ... });
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Control.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ovra::platform {

class Button : public Control {
  Q_OBJECT

 public:
  explicit Button(const QRectF& frame = QRectF());
  ~Button() override;

  void setTitle(const QString& title, unsigned state = kControlStateNormal);
  QString titleForState(unsigned state) const;
  void setTitleColor(const QColor& color, unsigned state = kControlStateNormal);
  QColor titleColorForState(unsigned state) const;
  void setImage(const Image& image, unsigned state = kControlStateNormal);
  Image imageForState(unsigned state) const;
  void setBackgroundImage(const Image& image, unsigned state = kControlStateNormal);
  Image backgroundImageForState(unsigned state) const;
  // An animated picture as the normal-state background: the frames shown in turn, each for
  // its time in seconds (0.1 s when missing or not positive), looping on the main queue's
  // clock. backgroundImageForState(normal) answers the first frame; setting the normal
  // background again ends the animation.
  void setAnimatedBackgroundImage(std::vector<Image> frames, std::vector<double> durations);
  const std::vector<Image>& animatedBackgroundFrames() const { return backgroundFrames_; }
  // The frame of the animated background on show, or -1 when there is none.
  int backgroundFrameIndex() const;
  // What the current state shows.
  QString currentTitle() const { return titleForState(state()); }
  Image currentImage() const { return imageForState(state()); }

  QFont titleFont() const { return font_; }
  void setTitleFont(const QFont& font);
  EdgeInsets contentEdgeInsets() const { return contentInsets_; }
  void setContentEdgeInsets(const EdgeInsets& insets);
  void setTitleEdgeInsets(const EdgeInsets& insets);
  void setImageEdgeInsets(const EdgeInsets& insets);
  EdgeInsets titleEdgeInsets() const { return titleInsets_; }
  EdgeInsets imageEdgeInsets() const { return imageInsets_; }
  // The current title's size in the title font (empty without a title).
  QSizeF titleSize() const;
  // Dims the image while highlighted (the default).
  void setAdjustsImageWhenHighlighted(bool adjusts) { adjustsImage_ = adjusts; }

  // Extra touch area beyond the bounds (all four edges; clear with std::nullopt).
  void setEnlargedEdge(std::optional<EdgeInsets> edge) { enlargedEdge_ = edge; }
  void setEnlargedEdge(double size) { enlargedEdge_ = EdgeInsets{size, size, size, size}; }
  std::optional<EdgeInsets> enlargedEdge() const { return enlargedEdge_; }

  bool pointInside(const QPointF& point, const TouchEvent* event) const override;
  QSizeF sizeThatFits(const QSizeF& size) const override;
  std::string debugDescription() const override;

 protected:
  void draw(QPainter& painter) override;

 private:
  template <class T>
  static const T* lookup(const std::map<unsigned, T>& table, unsigned state);
  void stopBackgroundAnimation();
  void scheduleBackgroundFrame();

  std::map<unsigned, QString> titles_;
  std::map<unsigned, QColor> titleColors_;
  std::map<unsigned, Image> images_;
  std::map<unsigned, Image> backgrounds_;
  QFont font_;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  bool adjustsImage_ = true;
  std::optional<EdgeInsets> enlargedEdge_;
  std::vector<Image> backgroundFrames_;
  std::vector<double> backgroundDurations_;
  int backgroundFrame_ = 0;
  Timer backgroundTimer_;
};

}  // namespace ovra::platform
