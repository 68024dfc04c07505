/*
 * Fills one row of a group's file list from a message and tells whether that file is already on
 * disk. setMessage reads the link JSON into icon, size and name at once, shows the download title
 * and then starts a folder search on a worker. The answer comes back through showStored, which
 * sets the button's title. That title is the row's record of the answer: a tap reads it back and
 * passes it to the delegate. message_ ties a late answer to the message that asked for it.
 */
#include "OvraClientKit/Chat/View/cell/NoxGroupFileCell.h"

#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/GroupFileDelegate.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/TableView.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

fs::path fileFolder() { return platform::Paths::caches() / "Chat" / "File"; }

// Walks the folder without following links; unreadable parts are skipped.
bool existsUnder(const fs::path& folder, const std::string& key) {
  // Every path starts with the empty string, so without this test a message with no key would
  // count as stored as soon as the folder held one entry.
  if (key.empty()) return false;
  std::error_code ec;
  // A folder that does not exist sets ec instead of throwing; the loop is then skipped and the
  // result is false.
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    // The comparison starts at the search folder, not at the file name: key ab12 matches ab12.pdf,
    // but not sub/ab12.pdf, whose relative path starts with sub.
    if (it->path().lexically_relative(folder).string().starts_with(key)) return true;
  }
  return false;
}

// Gives a shared default value when object is not a JSON object or lacks the key, so callers need
// no test of their own. The result is a reference into object or to that static value, so object
// has to outlive its use.
const platform::Json& member(const platform::Json& object, const char* key) {
  static const platform::Json none;
  if (!object.is_object()) return none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

}  // namespace

// The content view takes ownership of each subview; the members keep plain pointers that are used
// for as long as the cell lives.
NoxGroupFileCell::NoxGroupFileCell(platform::TableViewCellStyle style,
                                   const QString& reuseIdentifier)
    : NoxBaseMessageCell(style, reuseIdentifier) {
  auto& fonts = platform::FontAliases::shared();
  imageV_ = contentView().addSubview(std::make_unique<platform::ImageView>());
  nameLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  nameLabel_->setFont(fonts.systemFont(15));
  nameLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  nameLabel_->setTextColor(Qt::black);
  sizeLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  subLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  for (platform::Label* label : {sizeLabel_, subLabel_}) {
    label->setFont(fonts.systemFont(11));
    label->setTextColor(QColor(126, 126, 126));
  }
  seeBtn_ = contentView().addSubview(std::make_unique<platform::Button>());
  seeBtn_->setTitleFont(fonts.systemFont(14));
  seeBtn_->setTitleColor(QColor(2, 121, 150));
  seeBtn_->setTitle(QString::fromUtf8(kDownloadTitle));
  // The handler holds a guarded pointer, so a tap delivered after the cell is destroyed does
  // nothing.
  QPointer<NoxGroupFileCell> self(this);
  seeBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control& control) {
    if (auto* button = dynamic_cast<platform::Button*>(&control); self && button)
      self->seeBtnClicked(*button);
  });
  progressView_ = contentView().addSubview(std::make_unique<platform::ProgressView>());
  progressView_->setProgressTintColor(Qt::green);
  progressView_->setHidden(true);
  // Equals 14 + 55 + 10, the x at which layoutSubviews starts the text after the icon.
  leftFreeSpace = 79.0;
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
}

NoxGroupFileCell::~NoxGroupFileCell() = default;

std::unique_ptr<NoxGroupFileCell> NoxGroupFileCell::cellWithTableView(
    platform::TableView& tableView) {
  auto cell =
      tableView.dequeueReusableCell<NoxGroupFileCell>(QString::fromLatin1(kReuseIdentifier));
  if (!cell) cell = std::make_unique<NoxGroupFileCell>();
  return cell;
}

void NoxGroupFileCell::setMessage(std::shared_ptr<KoxNoxMessage> message) {
  message_ = std::move(message);
  // After a null message, a search still running for the old one no longer matches message_, so
  // its answer is dropped.
  if (!message_) return;
  // Text that does not parse becomes an empty object, and the members read below then count as
  // absent.
  const platform::Json link =
      kitUtils::dictionaryWithJsonString(message_->lnk).value_or(platform::Json::object());
  imageV_->setImage(NoxMessageHelper::allocationImage(platform::loose::intOf(member(link, "x"))));
  // Clamped before the cast to unsigned, where a size of -1 would turn into 18446744073709551615
  // bytes.
  const std::int64_t bytes =
      std::max<std::int64_t>(0, platform::loose::integerOf(member(link, "s")));
  sizeLabel_->setText(
      QString::fromStdString(NoxFileTool::fileSizeWithInteger(static_cast<std::uint64_t>(bytes))));
  nameLabel_->setText(KoxRowTexts::labelText(platform::loose::textMember(link, "n"),
                                             KoxRowTexts::LabelCut::Middle));
  // A reused row may still carry the title of its previous file, so it is reset before the search
  // starts.
  showStored(false);
  setNeedsLayout();
  // The search runs off the main queue; a reused row takes only its own message's answer.
  QPointer<NoxGroupFileCell> self(this);
  // Holding the message, not just its address, keeps it alive until the answer arrives; a newer
  // message can then not be allocated at the same address and pass the comparison.
  auto shown = message_;
  // The worker gets its own copies of the folder and the key, so it touches neither the cell nor
  // the message.
  platform::runInBackground(
      [folder = fileFolder(), key = message_->fileKey] { return existsUnder(folder, key); },
      [self, shown](bool stored) {
        if (self && self->message_ == shown) self->showStored(stored);
      });
}

bool NoxGroupFileCell::storedFileExists(const std::string& fileKey) {
  return existsUnder(fileFolder(), fileKey);
}

void NoxGroupFileCell::fileExisted(const std::string& fileKey) {
  showStored(storedFileExists(fileKey));
}

void NoxGroupFileCell::showStored(bool stored) {
  seeBtn_->setTitle(QString::fromUtf8(stored ? kSeeTitle : kDownloadTitle));
}

void NoxGroupFileCell::seeBtnClicked(platform::Button& button) {
  auto d = delegate.lock();
  if (!d) return;
  // The stored flag is derived from the title, so the two titles must stay different and a new
  // title has to go through showStored. While the search is still running the flag is false.
  d->isFileExisted(*this, button.currentTitle() == QString::fromUtf8(kSeeTitle),
                   message_ ? message_->fileKey : std::string(), nameLabel_->text().toStdString());
}

void NoxGroupFileCell::layoutSubviews() {
  NoxBaseMessageCell::layoutSubviews();
  const double w = bounds().width();
  const double cy = bounds().height() / 2;
  const QRectF icon(14, cy - 27.5, 55, 55);
  imageV_->setFrame(icon);
  const QRectF button(w - 55, cy - 15, 40, 30);
  seeBtn_->setFrame(button);
  const double textX = icon.right() + 10;
  // At a width of 375 the button starts at 320 and the text at 79, which leaves 320 - 10 - 79 =
  // 231. Rows narrower than 144 get 0 instead of a negative width.
  const double textW = std::max(0.0, button.left() - 10 - textX);
  // Name on the icon's upper part, size and the second line on its lower part, the bar
  // between them.
  const QRectF name(textX, icon.top(), textW, 20);
  nameLabel_->setFrame(name);
  const QSizeF size = sizeLabel_->sizeThatFits(QSizeF());
  const QRectF sizeRect(textX, icon.bottom() - 14, std::min(size.width(), textW), 14);
  sizeLabel_->setFrame(sizeRect);
  // Without a size text the gap is dropped too, so the second line starts at textX.
  const double subX = sizeRect.right() + (size.width() > 0 ? 10 : 0);
  subLabel_->setFrame(QRectF(subX, sizeRect.top(), std::max(0.0, textX + textW - subX), 14));
  // Centres the 8-point bar in the gap: at a height of 80 the name ends at 32.5 and the size
  // starts at 53.5, so the bar runs from 39 to 47.
  progressView_->setFrame(
      QRectF(textX, name.bottom() + (sizeRect.top() - name.bottom() - 8) / 2, textW, 8));
}

}  // namespace ovra
