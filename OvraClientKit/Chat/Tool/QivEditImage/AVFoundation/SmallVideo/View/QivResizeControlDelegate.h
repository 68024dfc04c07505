// What a crop handle tells the crop grid about its drag. Every method may be left out.
#pragma once

namespace ovra {

class QivResizeControl;

class QivResizeControlDelegate {
 public:
  virtual ~QivResizeControlDelegate() = default;
  virtual void resizeConrolDidBeginResizing(QivResizeControl&) {}
  virtual void resizeConrolDidResizing(QivResizeControl&) {}
  virtual void resizeConrolDidEndResizing(QivResizeControl&) {}
};

}  // namespace ovra
