/*
 * Fills and lays out a selectable file row. setName drives it: from one stored name it derives the
 * path, the shown name and the type icon at once, then has the size read in the background.
 * filePath_ doubles as the mark of which file the row now shows, and a late size is checked
 * against it before it reaches the label. Taps on the circle pass through selectBtnClicked to the
 * weak delegate.
 */
#include "OvraClientKit/Chat/View/cell/NoxDocumentCell.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxDocumentCellDelegate.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra {
namespace {

// Text after the last dot: "a.tar.gz" gives "gz". A name with no dot, with its only dot in front
// (".profile") or with a dot at the end gives an empty string.
std::string extensionOf(const std::string& name) {
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot + 1);
}

}  // namespace

NoxDocumentCell::NoxDocumentCell(platform::TableViewCellStyle style, const QString& reuseIdentifier)
    : NoxBaseMessageCell(style, reuseIdentifier) {
  auto& fonts = platform::FontAliases::shared();
  selectBtn_ = contentView().addSubview(std::make_unique<platform::Button>());
  selectBtn_->setImage(NoxChatMessageBaseCell::bundleImage("App_select_dis"),
                       platform::kControlStateNormal);
  selectBtn_->setImage(NoxChatMessageBaseCell::bundleImage("App_select"),
                       platform::kControlStateSelected);
  selectBtn_->setEnlargedEdge(10);
  QPointer<NoxDocumentCell> self(this);
  selectBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control& control) {
    // The handler receives a general Control, while the delegate expects a Button, hence the
    // checked cast.
    if (auto* button = dynamic_cast<platform::Button*>(&control); self && button)
      self->selectBtnClicked(*button);
  });
  imageV_ = contentView().addSubview(std::make_unique<platform::ImageView>());
  nameLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  nameLabel_->setFont(fonts.systemFont(15));
  nameLabel_->setNumberOfLines(2);
  nameLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  nameLabel_->setTextColor(Qt::black);
  sizeLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  sizeLabel_->setFont(fonts.systemFont(11));
  sizeLabel_->setTextColor(QColor(126, 126, 126));
  // Equals the left edge of the name and size in layoutSubviews: icon at 55, 50 wide, then a gap
  // of 10.
  leftFreeSpace = 115.0;
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

NoxDocumentCell::~NoxDocumentCell() = default;

std::unique_ptr<NoxDocumentCell> NoxDocumentCell::cellWithTableView(
    platform::TableView& tableView) {
  // A dequeued row still carries its former file and delegate, so the caller sets both again. A
  // new row gets the same identifier through the constructor's default, which lets it be found for
  // reuse later.
  auto cell = tableView.dequeueReusableCell<NoxDocumentCell>(QString::fromLatin1(kReuseIdentifier));
  if (!cell) cell = std::make_unique<NoxDocumentCell>();
  return cell;
}

void NoxDocumentCell::setName(const std::string& name) {
  name_ = name;
  // The name is joined under the kit's file folder only as one safe file name.
  auto path = platform::joinUnder(platform::Paths::caches() / "Chat" / "File", name);
  // An empty path marks a refused name. The row still shows its name and icon, but no size is read
  // for it.
  filePath_ = path ? path->string() : std::string();
  nameLabel_->setText(
      KoxRowTexts::labelText(kit::stringext::originName(name), KoxRowTexts::LabelCut::Middle));
  // Cleared at once, so a reused row does not show the previous file's size while the new one is
  // being read.
  sizeLabel_->setText(QString());
  // The kind comes from the stored name, not from the shortened text in the label. An extension
  // with no known kind gets the general file icon.
  const auto kind = NoxMessageHelper::fileType(extensionOf(name));
  imageV_->setImage(kind ? NoxMessageHelper::allocationImage(*kind)
                         : NoxChatMessageBaseCell::bundleImage("iconfont-wenjian"));
  setNeedsLayout();
  if (filePath_.empty()) return;
  // The size is read off the main queue; a reused row shows only its own file's size.
  QPointer<NoxDocumentCell> self(this);
  platform::runInBackground([path = filePath_] { return NoxFileTool::filesize(path); },
                            [self, path = filePath_](std::string size) {
                              // If the row went from file A to file B meanwhile, A's path no
                              // longer equals filePath_ and its size is dropped.
                              if (!self || self->filePath_ != path) return;
                              self->sizeLabel_->setText(QString::fromStdString(size));
                              self->setNeedsLayout();
                            });
}

void NoxDocumentCell::selectBtnClicked(platform::Button& button) {
  // Only passes the tap on; with no living delegate, nothing happens.
  if (auto d = delegate.lock()) d->selectBtnClicked(button);
}

void NoxDocumentCell::layoutSubviews() {
  NoxBaseMessageCell::layoutSubviews();
  // The row's own width stands for the screen's: equal in a full-width list, right in a
  // narrower one.
  const double width = bounds().width();
  selectBtn_->setFrame(QRectF(15, 30, 20, 20));
  const QRectF icon(55, 15, 50, 50);
  imageV_->setFrame(icon);
  // What remains right of the icon after a 10-point gap and a 40-point right margin: 375 - 105 -
  // 10 - 40 = 220. Very narrow rows give 0.
  const double nameWidth = std::max(0.0, width - icon.right() - 10 - 40);
  nameLabel_->setFrame(QRectF(icon.right() + 10, 15, nameWidth, 16));
  // The first frame fixes the corner; this one keeps it and takes the height the text needs within
  // nameWidth.
  nameLabel_->setFrame(
      QRectF(nameLabel_->frame().topLeft(), nameLabel_->sizeThatFits(QSizeF(nameWidth, 0))));
  // Level with the icon's foot, but never over a name that took two lines.
  const double sizeY = std::max(icon.bottom() - 15, nameLabel_->frame().bottom() + 2);
  sizeLabel_->setFrame(QRectF(icon.right() + 10, sizeY, 100, 15));
  sizeLabel_->setFrame(QRectF(sizeLabel_->frame().topLeft(), sizeLabel_->sizeThatFits(QSizeF())));
}

}  // namespace ovra
