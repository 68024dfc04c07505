/*
 * Shows a file element with its icon, name and download button, and fetches the file on request.
 * setWithModel must come first: through fileWhetherItExists it writes the local target path into
 * the element's mediaPath, which downLoadAction later uses as the destination. The button's title
 * doubles as state, since the "已下载" text is what stops a second download. A tap on the view sends
 * the file's address up through routerEvent and does not touch the local copy.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationFileSubview.h"

#include <QPointer>
#include <initializer_list>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaDownload.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "platform/foundation/Paths.h"
#include "platform/net/Http.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

const QString kDownload = QStringLiteral("下载");
const QString kDownloaded = QStringLiteral("已下载");

}  // namespace

// Marks are searched in table order, anywhere in the name and with case respected. "report.docx"
// contains "doc" and gives Filedoc, while "REPORT.DOC" matches nothing and falls through to
// file_unknown.
std::string OSRobotCombinationFileSubview::iconNameForFile(const std::string& name) {
  if (kitUtils::isBlankString(name)) return "file_unknown";
  const std::pair<const char*, const char*> marks[] = {
      {"pdf", "Fileppt"},    {"doc", "Filedoc"}, {"ppt", "Fileunknown"}, {"xls", "FileExcel"},
      {"xlsx", "FileExcel"}, {"mp3", "Filemp3"}, {"text", "Filetxt"},    {"txt", "Filetxt"}};
  for (const auto& [mark, icon] : marks) {
    if (name.find(mark) != std::string::npos) return icon;
  }
  return "file_unknown";
}

void OSRobotCombinationFileSubview::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  auto& fonts = platform::FontAliases::shared();
  nameLabel_ = addSubview(std::make_unique<platform::Label>());
  nameLabel_->setNumberOfLines(1);
  nameLabel_->setFont(fonts.font("PingFangSC-Medium", 16));
  nameLabel_->setTextColor(QColor(38, 38, 38));
  nameLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  icon_ = addSubview(std::make_unique<platform::ImageView>());
  downLoadBtn_ = addSubview(std::make_unique<platform::Button>());
  downLoadBtn_->setTitle(kDownload);
  downLoadBtn_->setTitleColor(QColor(24, 144, 255));
  downLoadBtn_->setTitleFont(fonts.systemFont(14));
  downLoadBtn_->setBackgroundColor(Qt::transparent);
  // Turns null when the view is destroyed, so the handlers below do nothing if they run after
  // that.
  QPointer<OSRobotCombinationFileSubview> self(this);
  downLoadBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->downLoadAction();
  });
  lineView_ = addSubview(std::make_unique<platform::View>());
  // The product 15.3 is cut to an alpha of 15 out of 255, a faint black line.
  lineView_->setBackgroundColor(QColor(0, 0, 0, static_cast<int>(0.06 * 255)));
  addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([self] {
    if (self) self->tapAction();
  }));
}

void OSRobotCombinationFileSubview::setWithModel(std::shared_ptr<CombinationMessage> model) {
  model_ = std::move(model);
  // icon_ is null until setupSubviews has run, and there is nothing to fill in before then.
  if (!model_ || !icon_) return;
  fileUrl_ = QuinRobotCombinationImageVideoSubview::mediaAddress(*model_);
  const double w = bounds().width();
  icon_->setFrame(QRectF(16, 8, 32, 32));
  const double iconRight = icon_->frame().right();
  // For a width of 300 the icon ends at 48, so the name starts at 52 and is 232 wide, which leaves
  // 16 free on the right.
  nameLabel_->setFrame(QRectF(iconRight + 4, 12, w - iconRight - 20, 24));
  lineView_->setFrame(QRectF(0, 48, w, 1));
  downLoadBtn_->setFrame(QRectF(w / 2 - 25, 57, 50, 20));
  const std::string shown = kitUtils::isBlankString(model_->name) ? "文件" : model_->name;
  nameLabel_->setText(KoxRowTexts::labelText(shown, KoxRowTexts::LabelCut::Middle));
  // The icon is chosen from the element's own name, not from the fallback caption, so a blank name
  // gets file_unknown.
  icon_->setImage(NoxChatMessageBaseCell::bundleImage(iconNameForFile(model_->name)));
  // Besides choosing the title, this call fills in mediaPath, so it is needed even where the title
  // would not change.
  downLoadBtn_->setTitle(fileWhetherItExists(shown) ? kDownloaded : kDownload);
}

bool OSRobotCombinationFileSubview::fileWhetherItExists(const std::string& name) {
  const std::filesystem::path folder = platform::Paths::documents() / "File";
  // A failure is only logged; the path is still worked out and the check below reports whether the
  // file is there.
  if (!platform::ensureDirectory(folder)) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "创建文件夹失败！");
  }
  // The name comes from the service: only a plain file name becomes a path.
  const auto path = platform::joinUnder(folder, name);
  if (model_) model_->mediaPath = path ? path->string() : std::string();
  return path && platform::isRegularFile(*path);
}

void OSRobotCombinationFileSubview::downLoadAction() {
  if (!model_ || downloading_ ||
      downLoadBtn_->titleForState(platform::kControlStateNormal) == kDownloaded) {
    return;
  }
  if (model_->mediaPath.empty()) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "文件名不能用作本地文件名");
    return;
  }
  // Set before the request starts so that further taps return early until the completion handler
  // clears it.
  downloading_ = true;
  QPointer<OSRobotCombinationFileSubview> self(this);
  const std::shared_ptr<CombinationMessage> element = model_;
  // Up to the media limit, to a file beside the target as the bytes arrive; an error page or
  // an empty reply is no file.
  KoxMediaDownload::start(
      platform::HttpClient::shared(), fileUrl_, KoxRowLimits::kMaxMediaBytes, model_->mediaPath, {},
      [self, element](const KoxMediaDownload::Outcome& outcome) {
        // Cleared ahead of the result checks, so after a failure the button still reads "下载" and
        // another tap tries again. The view may be gone by now, hence the test.
        if (self) self->downloading_ = false;
        if (!outcome.reply.ok() || outcome.reply.downloadedBytes == 0) {
          // The name is spelled out because __func__ inside a lambda names its call operator, not
          // the enclosing method.
          kitUtils::customLogWithFunction("downLoadAction", __LINE__, "下载失败");
          return;
        }
        if (!outcome.stored) {
          kitUtils::customLogWithFunction("downLoadAction", __LINE__, "写入失败 ： " + outcome.why);
          return;
        }
        if (self) self->downLoadBtn_->setTitle(kDownloaded);
      });
}

void OSRobotCombinationFileSubview::tapAction() {
  routerEvent(std::string(HuvRouterEventCombinationFileTapEventName),
              {{std::string(kUrlPathKey), fileUrl_}});
}

}  // namespace ovra
