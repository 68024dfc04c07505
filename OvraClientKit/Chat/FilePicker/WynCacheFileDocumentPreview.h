// The picker's document preview on this platform, which has no system previewer: plain text
// files are shown as text, pictures (GIF included) as a picture, anything else says that it
// cannot be previewed. Presented full screen; "完成" closes it.
#pragma once

#include <QPointer>
#include <functional>
#include <string>

#include "OvraClientKit/Base/OvraBaseViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace ovra {

class WynCacheFileDocumentPreview : public OvraBaseViewController {
 public:
  enum class Content { Text, Picture, None };
  // Text shown of a text file at most, in bytes.
  static constexpr std::size_t kMaxTextBytes = 256 * 1024;
  static constexpr const char* kCannotPreviewText = "该文件暂不支持预览";

  explicit WynCacheFileDocumentPreview(std::string path);

  // Runs once when the preview has closed.
  std::function<void()> didEndPreview;

  Content content() const { return content_; }
  const std::string& path() const { return path_; }
  platform::Button* doneButton() const { return doneButton_.data(); }
  platform::TextView* textView() const { return textView_.data(); }
  platform::ImageView* imageView() const { return imageView_.data(); }
  platform::Label* messageLabel() const { return messageLabel_.data(); }

  void setupSubviews() override;
  void viewDidLayoutSubviews() override;

 private:
  static Content contentFor(const std::string& path);
  void showText();
  void showPicture();
  void showMessage();
  void close();

  std::string path_;
  Content content_ = Content::None;
  QPointer<platform::View> bar_;
  QPointer<platform::Label> titleLabel_;
  QPointer<platform::Button> doneButton_;
  QPointer<platform::TextView> textView_;
  QPointer<platform::ImageView> imageView_;
  QPointer<platform::Label> messageLabel_;
};

}  // namespace ovra
