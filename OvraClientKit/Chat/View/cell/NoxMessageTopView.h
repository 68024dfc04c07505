// The sender-name strip above a received row's bubble; hidden on the visitor's rows.
#pragma once

#include <cstdint>
#include <string>

#include "platform/ui/View.h"

namespace ovra::platform {
class Label;
}

namespace ovra {

class NoxMessageTopView : public platform::View {
 public:
  explicit NoxMessageTopView(const QRectF& frame = QRectF());

  platform::Label* nameLabel() const { return nameLabel_; }
  bool isSender() const { return isSender_; }
  // Applied on the next pass of the main queue; date is not used.
  void messageSendName(const std::string& name, bool isSender, std::int64_t date);

  void layoutSubviews() override;

 private:
  platform::Label* nameLabel_ = nullptr;
  bool isSender_ = false;
};

}  // namespace ovra
