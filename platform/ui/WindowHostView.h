// The on-screen view of a Window (Window::show): a QGraphicsView of the window's scene that
// the host may resize (the window and, for the key window, ScreenProfile follow), that sends
// the wheel and trackpad to the window with both axes, and that ends the window's touches as
// cancelled when the press is lost (the window deactivated, blocked by a modal dialog,
// hidden, or focus taken by a popup). Owned by its window.
#pragma once

#include <QGraphicsView>

namespace ovra::platform {

class Window;

class WindowHostView : public QGraphicsView {
 public:
  WindowHostView(Window& window, QWidget* parent);
  ~WindowHostView() override;

  // The smallest size a host can shrink it to.
  static constexpr int kMinimumWidth = 240;
  static constexpr int kMinimumHeight = 320;

 protected:
  bool event(QEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  // Lays the window out before it is painted.
  void paintEvent(QPaintEvent* event) override;

 private:
  Window& window_;
};

}  // namespace ovra::platform
