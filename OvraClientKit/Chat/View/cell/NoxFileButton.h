// A file as a card button: type icon, name (two lines, cut in the middle), size, a
// right-aligned mark the owner may fill ("已下载") and a hidden progress bar for a download.
// The file comes from the message's link JSON ("s" bytes, "x" kind, "n" name).
//
//   auto* card = parent->addSubview(std::make_unique<NoxFileButton>(QRectF(0, 0, 300, 110)));
//   card->setMessageModel(model);   // fills the card; the model is not kept
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/Button.h"

namespace ovra::platform {
class ImageView;
class Label;
class ProgressView;
}  // namespace ovra::platform

namespace ovra {

class KoxMessageModel;

class NoxFileButton : public platform::Button {
 public:
  explicit NoxFileButton(const QRectF& frame = QRectF());
  ~NoxFileButton() override;

  // Fills the card from the model's message; the model itself is not kept.
  void setMessageModel(const std::shared_ptr<KoxMessageModel>& model);

  // "%.1fMB" of bytes / 1024 / 1000 above 1000 KB (of 1000 bytes), else "%.1fKB".
  static std::string sizeText(std::int64_t bytes);

  platform::ImageView* imageV() const { return imageV_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Label* sizeLabel() const { return sizeLabel_; }
  platform::Label* identLabel() const { return identLabel_; }
  platform::ProgressView* progressView() const { return progressView_; }

  void layoutSubviews() override;

 private:
  platform::ImageView* imageV_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Label* sizeLabel_ = nullptr;
  platform::Label* identLabel_ = nullptr;
  platform::ProgressView* progressView_ = nullptr;
};

}  // namespace ovra
