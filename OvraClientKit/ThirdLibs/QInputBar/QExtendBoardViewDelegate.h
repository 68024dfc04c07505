// What the extend board tells about taps: the item and its index.
#pragma once

#include <memory>

namespace ovra {

class QExtendBoardItemModel;

class QExtendBoardViewDelegate {
 public:
  virtual ~QExtendBoardViewDelegate() = default;
  virtual void didSelectExtendBoardItem(const std::shared_ptr<QExtendBoardItemModel>& item,
                                        unsigned index) {}
};

}  // namespace ovra
