// A shared link as a card: title, thumbnail, summary and a "来自…" source line under a rule.
// The summary and source come from the JSON object text in the message's file key; the
// thumbnail is the message's stored picture, decoded off the main queue at its size.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace ovra::platform {
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageModel;

class NoxShareButton : public platform::Button {
 public:
  explicit NoxShareButton(const QRectF& frame = QRectF());
  ~NoxShareButton() override;

  const std::shared_ptr<KoxMessageModel>& messageModel() const { return messageModel_; }
  void setMessageModel(std::shared_ptr<KoxMessageModel> model);

  platform::ImageView* imageV() const { return imageV_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Label* descLabel() const { return descLabel_; }
  platform::Label* fromLabel() const { return fromLabel_; }
  platform::View* lineView() const { return lineView_; }

  void layoutSubviews() override;

 private:
  void showThumbnail(const std::string& messageId);

  std::shared_ptr<KoxMessageModel> messageModel_;
  platform::ImageView* imageV_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Label* descLabel_ = nullptr;
  platform::Label* fromLabel_ = nullptr;
  platform::View* lineView_ = nullptr;
};

}  // namespace ovra
