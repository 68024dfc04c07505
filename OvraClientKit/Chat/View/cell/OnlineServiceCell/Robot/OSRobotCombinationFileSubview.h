// A file element of a robot answer: kind icon, file name and a "下载" button that fetches the
// file into Documents/File once ("已下载" when it is there). A tap elsewhere on the element
// asks the screen to open the file's address.
//
//   auto view = OvraBaseView::create<OSRobotCombinationFileSubview>(frame);
//   view->setWithModel(element);
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Base/OvraBaseView.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class CombinationMessage;

class OSRobotCombinationFileSubview : public OvraBaseView {
 public:
  using OvraBaseView::OvraBaseView;

  platform::ImageView* custFilePictureView() const { return icon_; }
  platform::Label* custFileTypeDescLabel() const { return nameLabel_; }
  platform::View* lineView() const { return lineView_; }
  platform::Button* downLoadBtn() const { return downLoadBtn_; }
  const std::string& fileUrl() const { return fileUrl_; }
  const std::shared_ptr<CombinationMessage>& model() const { return model_; }

  void setWithModel(std::shared_ptr<CombinationMessage> model);
  void downLoadAction();
  void tapAction();

  // The bundle icon for a file name: the first kind whose mark the name contains.
  static std::string iconNameForFile(const std::string& name);
  // Whether Documents/File/<name> exists; writes that path into the element's mediaPath
  // ("" for a name that cannot be a file name, which never counts as downloaded).
  bool fileWhetherItExists(const std::string& name);

 protected:
  void setupSubviews() override;

 private:
  platform::ImageView* icon_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::View* lineView_ = nullptr;
  platform::Button* downLoadBtn_ = nullptr;
  std::string fileUrl_;
  std::shared_ptr<CombinationMessage> model_;
  bool downloading_ = false;
};

}  // namespace ovra
