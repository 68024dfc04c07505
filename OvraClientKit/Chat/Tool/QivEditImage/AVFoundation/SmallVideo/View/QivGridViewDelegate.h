// What the crop grid tells its owner (the clip screen) about a resize. Every method may be
// left out.
#pragma once

namespace ovra {

class QivGridView;

class QivGridViewDelegate {
 public:
  virtual ~QivGridViewDelegate() = default;
  virtual void gridViewDidBeginResizing(QivGridView&) {}
  virtual void gridViewDidResizing(QivGridView&) {}
  virtual void gridViewDidEndResizing(QivGridView&) {}
};

}  // namespace ovra
