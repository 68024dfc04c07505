#include "OvraClientKit/Chat/Model/KoxRowTextBudget.h"

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"

namespace ovra {

KoxRowTextBudget& KoxRowTextBudget::shared() {
  static KoxRowTextBudget budget;
  return budget;
}

void KoxRowTextBudget::touch(KoxMessageFrame& frame) {
  if (frame.budgetEntry_) order_.erase(*frame.budgetEntry_);
  order_.push_front(&frame);
  frame.budgetEntry_ = order_.begin();
  trim();
}

void KoxRowTextBudget::forget(KoxMessageFrame& frame) {
  if (!frame.budgetEntry_) return;
  order_.erase(*frame.budgetEntry_);
  frame.budgetEntry_.reset();
}

void KoxRowTextBudget::setLimitForTesting(std::size_t rows) {
  limit_ = rows == 0 ? kDefaultRows : rows;
  trim();
}

void KoxRowTextBudget::trim() {
  while (order_.size() > limit_) {
    KoxMessageFrame* oldest = order_.back();
    order_.pop_back();
    oldest->budgetEntry_.reset();
    oldest->releaseTexts();
  }
}

}  // namespace ovra
