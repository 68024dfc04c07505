// A phrase row of the phrase picker: the phrase wrapped by words over as many lines as it needs.
#pragma once

#include <memory>

#include "platform/ui/TableViewCell.h"

namespace ovra {

class CommonWordsItem;

namespace platform {
class Label;
}

class CommonWordsCell : public platform::TableViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "commonWordsCell";

  CommonWordsCell();

  const std::shared_ptr<CommonWordsItem>& item() const { return item_; }
  void setItem(std::shared_ptr<CommonWordsItem> item);
  platform::Label* foodNmaeLabel() const { return foodNmaeLabel_; }

  void layoutSubviews() override;

 private:
  std::shared_ptr<CommonWordsItem> item_;
  platform::Label* foodNmaeLabel_ = nullptr;
};

}  // namespace ovra
