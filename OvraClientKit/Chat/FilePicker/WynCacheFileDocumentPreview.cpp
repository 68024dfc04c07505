/*
 * Previews one file full screen under a title bar with a closing button. The constructor picks the
 * kind of content from the path, setupSubviews builds the bar and the one matching body view, and
 * viewDidLayoutSubviews places whatever exists. A text file that can't be read falls back to the
 * message. Closing hands didEndPreview to the dismissal, which runs it at the end.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileDocumentPreview.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Text.h"
#include "platform/media/image/Thumbnailer.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"

namespace ovra {

namespace {

constexpr double kBarHeight = 44;

// Expects a lower-case extension with its dot. HTML and RTF files count as text here, so their
// markup is shown as it stands.
bool isTextExtension(const std::string& ext) {
  return ext == ".txt" || ext == ".sh" || ext == ".html" || ext == ".htm" || ext == ".rtf";
}

}  // namespace

// content_ is computed from the member path_, since the parameter has been moved from by then.
// This relies on path_ being declared before content_.
WynCacheFileDocumentPreview::WynCacheFileDocumentPreview(std::string path)
    : path_(std::move(path)), content_(contentFor(path_)) {}

WynCacheFileDocumentPreview::Content WynCacheFileDocumentPreview::contentFor(
    const std::string& path) {
  // Lower-casing lets ".TXT" match as well. Text is tested first, and the manager's kind is asked
  // only for other extensions.
  const std::string ext = platform::toLower(WynCacheFileManager::fileTypeWithFilePath(path));
  if (isTextExtension(ext)) return Content::Text;
  if (WynCacheFileManager::shareManager().fileTypeReadWithFilePath(path) ==
      WynCacheFileManager::kKindImage) {
    return Content::Picture;
  }
  return Content::None;
}

void WynCacheFileDocumentPreview::setupSubviews() {
  platform::View& root = *view();
  root.setBackgroundColor(Qt::white);
  bar_ = root.addSubview(std::make_unique<platform::View>());
  bar_->setBackgroundColor(QColor(247, 247, 247));
  titleLabel_ = bar_->addSubview(std::make_unique<platform::Label>());
  titleLabel_->setText(QString::fromStdString(WynCacheFileManager::fileNameWithFilePath(path_)));
  titleLabel_->setTextAlignment(platform::TextAlignment::Center);
  QFont bold = titleLabel_->font();
  bold.setPixelSize(17);
  bold.setBold(true);
  titleLabel_->setFont(bold);
  doneButton_ = bar_->addSubview(std::make_unique<platform::Button>());
  doneButton_->setTitle(QStringLiteral("完成"));
  doneButton_->setTitleColor(QColor(0, 122, 255));
  doneButton_->addTarget(platform::kControlEventTouchUpInside,
                         [this](platform::Control&) { close(); });
  switch (content_) {
    case Content::Text:
      showText();
      break;
    case Content::Picture:
      showPicture();
      break;
    case Content::None:
      showMessage();
      break;
  }
}

void WynCacheFileDocumentPreview::showText() {
  // The read limit is 64 times the display limit, 16 MiB against 256 KiB.
  auto bytes = platform::readFile(path_, kMaxTextBytes * 64);
  if (!bytes) {
    showMessage();
    return;
  }
  // Invalid bytes are dealt with before the cut, so the display limit applies to the cleaned text,
  // whose length may differ from the file's.
  std::string text = platform::truncateUtf8Bytes(platform::sanitizeUtf8(*bytes), kMaxTextBytes);
  textView_ = view()->addSubview(std::make_unique<platform::TextView>());
  textView_->setEditable(false);
  textView_->setText(QString::fromStdString(text));
}

void WynCacheFileDocumentPreview::showPicture() {
  imageView_ = view()->addSubview(std::make_unique<platform::ImageView>());
  imageView_->setContentMode(platform::ContentMode::ScaleAspectFit);
  // The thumbnail may arrive after the preview has gone, so the callback holds a QPointer, which
  // is then null, and not this. On failure the image view stays empty.
  QPointer<platform::ImageView> target = imageView_;
  platform::media::Thumbnailer::shared().thumbnailOfFile(
      path_, 2048, platform::ScreenProfile::main().scale(),
      [target](platform::media::MediaExpected<platform::Image> image) {
        if (target && image) target->setImage(*image);
      });
}

void WynCacheFileDocumentPreview::showMessage() {
  messageLabel_ = view()->addSubview(std::make_unique<platform::Label>());
  messageLabel_->setText(QString::fromUtf8(kCannotPreviewText));
  messageLabel_->setTextAlignment(platform::TextAlignment::Center);
  messageLabel_->setTextColor(QColor(102, 102, 102));
  // Zero lifts the line limit, so the message can wrap on a narrow screen.
  messageLabel_->setNumberOfLines(0);
}

void WynCacheFileDocumentPreview::viewDidLayoutSubviews() {
  const QRectF b = view()->bounds();
  // The bar reaches up behind the safe area while its contents start below it: an inset of 47
  // makes the bar 91 high and starts the body at 91.
  const double top = view()->safeAreaInsets().top;
  if (bar_) bar_->setFrame(QRectF(0, 0, b.width(), top + kBarHeight));
  // Side margins of 70 keep the centred title clear of the button, which begins 66 from the right
  // edge.
  if (titleLabel_) titleLabel_->setFrame(QRectF(70, top, b.width() - 140, kBarHeight));
  if (doneButton_) doneButton_->setFrame(QRectF(b.width() - 66, top, 60, kBarHeight));
  const QRectF body(0, top + kBarHeight, b.width(), b.height() - top - kBarHeight);
  // At most one of the three body views exists, hence the checks.
  if (textView_) textView_->setFrame(body.adjusted(12, 8, -12, 0));
  if (imageView_) imageView_->setFrame(body);
  if (messageLabel_)
    messageLabel_->setFrame(QRectF(20, body.center().y() - 30, b.width() - 40, 60));
}

void WynCacheFileDocumentPreview::close() {
  // Taking the handler out first means a second tap during the dismissal finds none, so it runs at
  // most once. The lambda holds its own copy and doesn't need the preview to be alive.
  auto done = std::move(didEndPreview);
  didEndPreview = nullptr;
  dismissViewController(true, [done] {
    if (done) done();
  });
}

}  // namespace ovra
