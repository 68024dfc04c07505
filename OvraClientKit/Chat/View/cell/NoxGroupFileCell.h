// A row of a group's file list: type icon, name, size and a second line, a "查看" button when
// a file of the message's key is stored under Caches/Chat/File (at any depth), else "下载",
// and a hidden progress bar for a download. The folder is searched off the main queue and
// the answer lands only while the row still shows the same message.
//
//   auto cell = NoxGroupFileCell::cellWithTableView(table);
//   cell->setMessage(message);          // lnk: {"s": bytes, "x": kind, "n": name}
//   cell->delegate = listener;          // told of button taps
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxBaseMessageCell.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class ProgressView;
class TableView;
}  // namespace ovra::platform

namespace ovra {

class GroupFileDelegate;
class KoxNoxMessage;

class NoxGroupFileCell : public NoxBaseMessageCell {
 public:
  static constexpr const char* kReuseIdentifier = "groupFileCell";
  static constexpr const char* kSeeTitle = "查看";
  static constexpr const char* kDownloadTitle = "下载";

  explicit NoxGroupFileCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
  ~NoxGroupFileCell() override;

  // A free "groupFileCell" row of the table, or a new one.
  static std::unique_ptr<NoxGroupFileCell> cellWithTableView(platform::TableView& tableView);

  const std::shared_ptr<KoxNoxMessage>& message() const { return message_; }
  void setMessage(std::shared_ptr<KoxNoxMessage> message);
  // Sets the button's title now from what is stored for fileKey (the caller's thread does
  // the search; setMessage does it off the main queue).
  void fileExisted(const std::string& fileKey);
  // True when an entry under Caches/Chat/File, at any depth, has a relative path starting
  // with fileKey; an empty key matches nothing.
  static bool storedFileExists(const std::string& fileKey);

  std::weak_ptr<GroupFileDelegate> delegate;

  platform::ImageView* imageV() const { return imageV_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Label* sizeLabel() const { return sizeLabel_; }
  platform::Label* subLabel() const { return subLabel_; }
  platform::Button* seeBtn() const { return seeBtn_; }
  platform::ProgressView* progressView() const { return progressView_; }

  void seeBtnClicked(platform::Button& button);
  void layoutSubviews() override;

 private:
  void showStored(bool stored);

  std::shared_ptr<KoxNoxMessage> message_;
  platform::ImageView* imageV_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Label* sizeLabel_ = nullptr;
  platform::Label* subLabel_ = nullptr;
  platform::Button* seeBtn_ = nullptr;
  platform::ProgressView* progressView_ = nullptr;
};

}  // namespace ovra
