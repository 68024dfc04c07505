/*
 * Shows a file message with a type icon, a name and a download button, and fetches the file into a
 * folder under the documents directory. Binding a row turns the file name into a local path,
 * stores it as the row's mediaPath and titles the button by whether a file is there. A tap then
 * uses that mediaPath as its download target, so binding has to come first. When the fetch ends,
 * the target is compared with the row shown at that moment, because the cell may have been bound
 * to another message meanwhile.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageCustomFileCell.h"

#include <QPointer>
#include <QUrl>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaDownload.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// The two titles are also the button's state: downLoadAction compares the current title with
// kDownloaded to decide whether a tap does anything.
const QString kDownload = QStringLiteral("下载");
const QString kDownloaded = QStringLiteral("已下载");
constexpr const char* kDefaultName = "文件";

// A relative path fails for want of a scheme and host, and schemes other than http and https are
// refused even with a host.
bool isWebUrl(const std::string& url) {
  const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
  const QString scheme = u.scheme().toLower();
  return u.isValid() && !u.host().isEmpty() && (scheme == "http" || scheme == "https");
}

// A missing or null name gives an empty string, and a value of another type is written out as
// JSON, so the number 123 becomes "123".
std::string fileNameOf(const platform::Json& content) {
  const auto it = content.find("fileName");
  if (it == content.end() || it->is_null()) return std::string();
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

NoxChatMessageCustomFileCell::NoxChatMessageCustomFileCell(platform::TableViewCellStyle style,
                                                           const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& content = contentView();
  custFileTypeDescLabel_ = content.addSubview(std::make_unique<platform::RichLabel>());
  custFileTypeDescLabel_->setNumberOfLines(1);
  custFileTypeDescLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Medium", 16));
  custFileTypeDescLabel_->setTextColor(QColor(38, 38, 38));
  custFileTypeDescLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  custFilePictureView_ = content.addSubview(std::make_unique<platform::ImageView>());
  downLoadBtn_ = content.addSubview(std::make_unique<platform::Button>());
  downLoadBtn_->setTitle(kDownload, platform::kControlStateNormal);
  downLoadBtn_->setTitleColor(QColor(24, 144, 255), platform::kControlStateNormal);
  downLoadBtn_->setTitleFont(platform::FontAliases::shared().systemFont(14));
  downLoadBtn_->setBackgroundColor(Qt::transparent);
  // The handler holds a QPointer, which turns null when the cell is destroyed, so a late call does
  // nothing.
  QPointer<NoxChatMessageCustomFileCell> self(this);
  downLoadBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->downLoadAction();
  });
  lineView_ = content.addSubview(std::make_unique<platform::View>());
  lineView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.06));
}

// True only while the row on display is the one being fetched. After the cell is bound to a row
// with another path this turns false, although the earlier fetch still runs.
bool NoxChatMessageCustomFileCell::isDownloading() const {
  const auto& frame = modelFrame();
  return !downloadingPath_.empty() && frame && frame->model() &&
         frame->model()->mediaPath == downloadingPath_;
}

std::string NoxChatMessageCustomFileCell::fileIconName(const std::string& fileName) {
  if (kitUtils::isBlankString(fileName)) return "file_unknown";
  struct Rule {
    const char* part;
    const char* image;
  };
  // First match wins, in this order; the pairing of pdf and ppt is the kit's own.
  static constexpr Rule rules[] = {{"pdf", "Fileppt"},   {"doc", "Filedoc"}, {"ppt", "Fileunknown"},
                                   {"xls", "FileExcel"}, {"mp3", "Filemp3"}, {"text", "Filetxt"},
                                   {"txt", "Filetxt"}};
  // The part may stand anywhere in the name and case counts: "report.docx" matches "doc", and "doc
  // list.xls" also gets Filedoc because that rule comes before "xls".
  for (const Rule& r : rules) {
    if (fileName.find(r.part) != std::string::npos) return r.image;
  }
  return "file_unknown";
}

// Creates the folder on demand at each call. A failure there is only logged and the path is still
// built; nullopt comes back only when joinUnder gives no path for the name.
std::optional<fs::path> NoxChatMessageCustomFileCell::localFilePath(std::string_view name) {
  const fs::path folder = platform::Paths::documents() / "File";
  if (!platform::ensureDirectory(folder)) kitUtils::consoleLog("创建文件夹失败！");
  auto path = platform::joinUnder(folder, name);
  if (!path) return std::nullopt;
  return *path;
}

// Besides answering, this writes the row's mediaPath, whether or not the file exists. An empty
// mediaPath marks a name without a usable path, and downLoadAction starts no fetch for it.
bool NoxChatMessageCustomFileCell::fileWhetherItExists(const std::string&,
                                                       const std::string& name) {
  const auto path = localFilePath(name);
  const auto& frame = modelFrame();
  if (frame && frame->model()) frame->model()->mediaPath = path ? path->string() : std::string();
  return path && platform::isRegularFile(*path);
}

void NoxChatMessageCustomFileCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& model = *frame->model();
  if (!model.message->content) return;
  fileUrl_ = model.urlPath;
  readLabel()->setFrame(frame->unReadLabelF);
  const auto json = kitUtils::dictionaryWithJsonString(model.message->contentText());
  if (!json || !json->is_object()) return;
  custFileTypeDescLabel_->setFrame(frame->custFileTypeDescF);
  custFilePictureView_->setFrame(frame->custFilePictureF);
  const QRectF button = frame->aduitRejectedViewF;
  downLoadBtn_->setFrame(button);
  // The divider is one point high and ends where the button begins: a button at y 60 puts it at y
  // 59.
  lineView_->setFrame(QRectF(button.x(), button.y() - 1, button.width(), 1.0));
  const std::string fileName = fileNameOf(*json);
  // The default name stands in on the label and on disk, while the icon is chosen from the
  // original name, so a blank one gets file_unknown.
  const std::string shown = kitUtils::isBlankString(fileName) ? kDefaultName : fileName;
  // The cut affects the label alone; the local path is built from the whole name.
  custFileTypeDescLabel_->setText(KoxRowTexts::labelText(shown, KoxRowTexts::LabelCut::Middle));
  custFilePictureView_->setImage(bundleImage(fileIconName(fileName)));
  showDownloaded(fileWhetherItExists(fileUrl_, shown));
}

void NoxChatMessageCustomFileCell::setBubbleColor(bool isSender) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  // The two sides differ only in corner radius, as both get the same white fill. Clipping makes
  // that fill follow the rounded corners.
  bubbleView()->setCornerRadius(isSender ? info->senderBubble_cornerRadius
                                         : info->receiveBubble_cornerRadius);
  bubbleView()->setImage(platform::Image::filled(Qt::white));
  bubbleView()->setClipsToBounds(true);
}

void NoxChatMessageCustomFileCell::showDownloaded(bool downloaded) {
  downLoadBtn_->setTitle(downloaded ? kDownloaded : kDownload, platform::kControlStateNormal);
}

void NoxChatMessageCustomFileCell::downLoadAction() {
  if (downLoadBtn_->titleForState(platform::kControlStateNormal) == kDownloaded) return;
  const auto& frame = modelFrame();
  if (!frame || !frame->model()) return;
  // The path is copied because binding another row changes which mediaPath the cell sees while the
  // fetch runs.
  const std::string target = frame->model()->mediaPath;
  if (target.empty()) {
    kitUtils::consoleLog("文件名不可用，不下载");
  } else if (!isWebUrl(fileUrl_)) {
    kitUtils::consoleLog("下载地址不可用：" + platform::redactUrl(fileUrl_));
  } else if (isDownloading()) {
    // One fetch per shown file at a time: a second tap would only fetch the same bytes.
  } else {
    kitUtils::consoleLog("开始下载");
    // Set before the start, so that the completion finds the mark however soon it runs.
    downloadingPath_ = target;
    QPointer<NoxChatMessageCustomFileCell> self(this);
    const std::string logged = platform::redactUrl(fileUrl_);
    KoxMediaDownload::start(
        platform::HttpClient::shared(), fileUrl_, kMaxFileBytes, target, {},
        [self, target, logged](const KoxMediaDownload::Outcome& outcome) {
          // The mark is cleared only by the fetch that owns it. If the cell started A, was bound
          // to another row and started B, the end of A leaves B's mark in place.
          const bool mine = self && self->downloadingPath_ == target;
          if (mine) self->downloadingPath_.clear();
          const platform::HttpResponse& reply = outcome.reply;
          // An empty body counts as a failure even when the reply itself is ok.
          if (!reply.ok() || reply.downloadedBytes == 0) {
            kitUtils::consoleLog("下载失败：" + logged + " " + std::to_string(reply.status));
            return;
          }
          const auto length = reply.header("Content-Length");
          // Without a Content-Length the expected size is 0 and the percentage line is left out,
          // which also avoids dividing by zero. With 512 of 1024 bytes it logs 50.00%.
          const double expected =
              length ? static_cast<double>(platform::loose::intValue(*length)) : 0;
          if (expected > 0) {
            char line[64];
            std::snprintf(line, sizeof line, "已下载：%.2f%%",
                          static_cast<double>(reply.downloadedBytes) * 100 / expected);
            kitUtils::consoleLog(line);
          }
          kitUtils::consoleLog("下载完毕 ：+++++ " + target);
          // Fetching and storing can fail separately; when storing fails the button keeps its
          // title and the file can be requested again.
          if (!outcome.stored) {
            kitUtils::consoleLog("写入失败 ： " + outcome.why);
            return;
          }
          kitUtils::consoleLog("写入成功");
          if (!self || !self->modelFrame() || !self->modelFrame()->model()) return;
          // Only a row still pointing at this target changes its title here. Another row with the
          // same path finds the file when it is next bound.
          if (self->modelFrame()->model()->mediaPath == target) self->showDownloaded(true);
        });
  }
  // The delegate is told of a tap even when no fetch was started above; only the early returns at
  // the top skip it.
  if (auto d = longPressDelegate()) d->downFileMessage(fileUrl_);
}

}  // namespace ovra
