// Keeps a native widget (a web page) over a view of a shown window. Qt draws native widgets
// above the whole scene, so the overlay places the widget where the scene shows the view
// now: it follows the moves, scrolling and animations of the view and its ancestors, hides
// when the view or an ancestor hides or fades out, and is clipped to the ancestors that clip
// (scroll views, table cells). A contentless child item of the view (Qt deletes it with the
// view); the widget stays its owner's and must be taken back with release() before deletion.
//
//   overlay_ = std::make_unique<NativeOverlay>(*this);
//   overlay_->show(pageWidget, window()->graphicsView());
#pragma once

#include <QGraphicsObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

class QGraphicsView;

namespace ovra::platform {

class View;

class NativeOverlay : public QGraphicsObject {
  Q_OBJECT

 public:
  explicit NativeOverlay(View& view);
  ~NativeOverlay() override;

  // Shows widget over the view in graphicsView's viewport (it moves into a clipping frame).
  void show(QWidget* widget, QGraphicsView* graphicsView);
  // Takes the widget out (no parent, hidden); nothing is shown until show() again.
  void release();
  bool isShowing() const { return widget_ != nullptr; }
  // Places the widget for what the scene shows now (also called on every move it hears of).
  void place();

  // Viewport coordinates: the part of the view on screen after clipping, and the whole view.
  // The frame widget (tests) has the visible part as its geometry.
  QRect visibleRect() const { return visible_; }
  QRect contentRect() const { return content_; }
  QWidget* frameWidget() const { return frame_; }

  QRectF boundingRect() const override { return {}; }
  void paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) override {}

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The scene rectangle the view is clipped to by its ancestors (and the window).
  QRectF clipInScene() const;
  bool isEffectivelyShown() const;

  View& view_;
  QPointer<QWidget> widget_;
  QPointer<QWidget> frame_;  // child of the viewport; clips the widget to the visible part
  QPointer<QGraphicsView> graphicsView_;
  QRect visible_;
  QRect content_;
  bool placing_ = false;
};

}  // namespace ovra::platform
