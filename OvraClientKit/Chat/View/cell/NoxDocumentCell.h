// A selectable row of a list of the kit's received files (Caches/Chat/File): a select circle,
// the file's type icon, its name without the key part and its size. The size is read off
// the main queue and lands only while the row still shows the same name.
//
//   auto cell = NoxDocumentCell::cellWithTableView(table);
//   cell->setName("k123_合同.pdf");            // shows "合同.pdf"
//   cell->delegate = listener;                // told of taps on the select circle
#pragma once

#include <memory>
#include <string>

#include "OvraClientKit/Chat/View/cell/NoxBaseMessageCell.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class TableView;
}  // namespace ovra::platform

namespace ovra {

class NoxDocumentCellDelegate;

class NoxDocumentCell : public NoxBaseMessageCell {
 public:
  static constexpr const char* kReuseIdentifier = "docCell";

  explicit NoxDocumentCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString::fromLatin1(kReuseIdentifier));
  ~NoxDocumentCell() override;

  // A free "docCell" row of the table, or a new one.
  static std::unique_ptr<NoxDocumentCell> cellWithTableView(platform::TableView& tableView);

  const std::string& name() const { return name_; }
  // The stored file's name in Caches/Chat/File; a name that is no single safe file name
  // gives no path and no size.
  void setName(const std::string& name);
  const std::string& filePath() const { return filePath_; }

  std::weak_ptr<NoxDocumentCellDelegate> delegate;

  platform::Button* selectBtn() const { return selectBtn_; }
  platform::ImageView* imageV() const { return imageV_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Label* sizeLabel() const { return sizeLabel_; }

  void selectBtnClicked(platform::Button& button);
  void layoutSubviews() override;

 private:
  std::string name_;
  std::string filePath_;
  platform::Button* selectBtn_ = nullptr;
  platform::ImageView* imageV_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Label* sizeLabel_ = nullptr;
};

}  // namespace ovra
