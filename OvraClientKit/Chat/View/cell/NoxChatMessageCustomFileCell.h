// The file card: the file-kind icon, the file name and a download button under a thin line.
// The button fetches the row's file URL into Documents/File/<file name> (KoxMediaDownload: to
// a file beside it as the bytes arrive, put under the name once whole) and then reads
// "已下载"; a file already there counts as downloaded and is not fetched again. The bytes of a
// download go to the file of the message that started it, whichever row the cell shows by
// then; the button changes only while the cell still shows that file.
//
//   cell->setModelFrame(frame);   // frame of a TypeCustomFile row
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

namespace ovra::platform {
class Button;
class ImageView;
class RichLabel;
class View;
}  // namespace ovra::platform

namespace ovra {

class NoxChatMessageCustomFileCell : public NoxChatMessageBaseCell {
 public:
  // A reply body past this is refused: the service's default limit for a file.
  static constexpr std::size_t kMaxFileBytes = std::size_t{50} << 20;

  explicit NoxChatMessageCustomFileCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());

  platform::RichLabel* custFileTypeDescLabel() const { return custFileTypeDescLabel_; }
  platform::ImageView* custFilePictureView() const { return custFilePictureView_; }
  platform::View* lineView() const { return lineView_; }
  platform::Button* downLoadBtn() const { return downLoadBtn_; }
  const std::string& fileUrl() const { return fileUrl_; }
  // True while a download this cell started for the file it shows is running.
  bool isDownloading() const;

  void setModelFrame(std::shared_ptr<KoxMessageFrame> frame) override;
  // A white card on both sides: the name and the blue button are drawn for a light ground.
  void setBubbleColor(bool isSender) override;
  // The button's action: fetch the file unless it is there already.
  void downLoadAction();
  // Whether Documents/File/<name> exists; points the row's mediaPath at it (empty when the
  // name is refused as a file name). The URL is not used.
  bool fileWhetherItExists(const std::string& url, const std::string& name);

  // Documents/File/<name>, creating the folder; nullopt for a name that is no safe file name.
  static std::optional<std::filesystem::path> localFilePath(std::string_view name);
  // The bundle image of the file-kind icon for a file name (case-sensitive tests).
  static std::string fileIconName(const std::string& fileName);

 private:
  void showDownloaded(bool downloaded);

  platform::RichLabel* custFileTypeDescLabel_ = nullptr;
  platform::ImageView* custFilePictureView_ = nullptr;
  platform::View* lineView_ = nullptr;
  platform::Button* downLoadBtn_ = nullptr;
  std::string fileUrl_;
  std::string downloadingPath_;  // target of this cell's running download, "" when none
};

}  // namespace ovra
