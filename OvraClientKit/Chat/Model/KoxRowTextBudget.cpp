/*
 * Keeps the rows whose texts are laid out in a list by last use and sums their counted bytes;
 * touch moves a row to the front, and trim drops rows from the back until the sum fits the limit.
 */
#include "OvraClientKit/Chat/Model/KoxRowTextBudget.h"

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"

namespace ovra {

KoxRowTextBudget& KoxRowTextBudget::shared() {
  static KoxRowTextBudget budget;
  return budget;
}

void KoxRowTextBudget::touch(KoxMessageFrame& frame) {
  if (frame.budgetEntry_) {
    order_.erase(*frame.budgetEntry_);
    bytes_ -= frame.budgetBytes_;
  }
  order_.push_front(&frame);
  frame.budgetEntry_ = order_.begin();
  // Counted anew: a row that made another text since it was last counted holds more now.
  frame.budgetBytes_ = frame.textBytes();
  bytes_ += frame.budgetBytes_;
  trim();
}

void KoxRowTextBudget::forget(KoxMessageFrame& frame) {
  if (!frame.budgetEntry_) return;
  order_.erase(*frame.budgetEntry_);
  frame.budgetEntry_.reset();
  bytes_ -= frame.budgetBytes_;
  frame.budgetBytes_ = 0;
}

void KoxRowTextBudget::setLimitForTesting(std::size_t bytes) {
  limit_ = bytes == 0 ? kDefaultBytes : bytes;
  trim();
}

void KoxRowTextBudget::trim() {
  // The last row left stays even when it alone exceeds the limit, so touch never releases its own
  // frame.
  while (bytes_ > limit_ && order_.size() > 1) {
    KoxMessageFrame* oldest = order_.back();
    forget(*oldest);
    oldest->releaseTexts();
  }
}

}  // namespace ovra
