/*
 * Fills and runs a 60-point list row for one cached file, and holds the display code that the
 * grid's card shares. setModel hands the item to WynCacheFileItemParts::show, whose result decides
 * whether the row follows the audio notifications. From then on a progress or stop notification
 * travels through WynCacheFileAudioFollower to resetAudioProgress or resetAudioStop, and back into
 * the shared parts. The model carries the state between them: fileProgressShow marks the item in
 * play, and fileProgress keeps its last value for a later show.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCell.h"

#include <numbers>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

namespace {

// Turns a progress fraction into a rotation of a quarter turn per hundredth: 0.01 gives pi/2
// radians, and 1.0 gives 50 pi, which is 25 full turns. Progress 0 gives the upright icon.
QTransform spin(double p) {
  QTransform t;
  t.rotateRadians(p * std::numbers::pi / 2 * 100);
  return t;
}

}  // namespace

bool WynCacheFileItemParts::show(const WynCacheFileModel& model) const {
  auto& files = WynCacheFileManager::shareManager();
  typeImageView->setImage(files.fileTypeImageWithFilePath(model.filePath));
  typeTitleLabel->setText(QString::fromStdString(model.fileName));
  typeDetailLabel->setText(QString::fromStdString(model.fileSize()));
  // A reused row may still carry the rotation of an earlier audio item, so the icon is set upright
  // before the kind is checked.
  typeImageView->setTransform(QTransform());
  if (model.fileType() != WynCacheFileManager::kKindAudio) {
    progressView->setHidden(true);
    return false;
  }
  progressView->setHidden(!model.fileProgressShow);
  // The bar starts from the value stored in the model, so an audio item scrolled away and back
  // shows its last progress before the next notification comes.
  progressView->setProgress(model.fileProgress, false);
  return true;
}

// Every following audio row gets the same notification, so fileProgressShow selects the one that
// reacts. A row whose flag has been cleared but whose bar is still visible resets itself here, and
// the others do nothing.
void WynCacheFileItemParts::progress(WynCacheFileModel& model, float value) const {
  if (model.fileType() != WynCacheFileManager::kKindAudio) return;
  if (model.fileProgressShow) {
    progressView->setHidden(false);
    // Stored in the model as well as the view, because the row may be reused for another item
    // while playback goes on.
    model.fileProgress = value;
    platform::View::animate(kAnimation, [&] {
      progressView->setProgress(value, false);
      typeImageView->setTransform(spin(value));
    });
  } else if (!progressView->isHidden()) {
    stop(model);
  }
}

// Resets the views alone; the model's fileProgress and fileProgressShow keep their values.
void WynCacheFileItemParts::stop(const WynCacheFileModel& model) const {
  if (model.fileType() != WynCacheFileManager::kKindAudio) return;
  platform::View::animate(kAnimation, [&] {
    progressView->setHidden(true);
    progressView->setProgress(0, false);
    typeImageView->setTransform(QTransform());
  });
}

void WynCacheFileAudioFollower::follow(std::function<void(float)> onProgress,
                                       std::function<void()> onStop) {
  auto& center = platform::NotificationCenter::defaultCenter();
  // A notification whose object holds no float counts as progress 0. Calling follow again replaces
  // both tokens, so the row keeps one pair at a time.
  progressToken_ = center.observe(
      kAudioDurationValueChangeNotificationName,
      [onProgress](const platform::Notification& n) { onProgress(n.object.valueOr<float>(0)); });
  stopToken_ = center.observe(kAudioStopNotificationName,
                              [onStop](const platform::Notification&) { onStop(); });
  following_ = true;
}

// Ending the subscriptions rests on replacing the held tokens with empty ones; the center gets no
// explicit call. Repeated calls leave the same state.
void WynCacheFileAudioFollower::leave() {
  progressToken_ = platform::ObserverToken();
  stopToken_ = platform::ObserverToken();
  following_ = false;
}

WynCacheFileCell::WynCacheFileCell(platform::TableViewCellStyle style,
                                   const QString& reuseIdentifier)
    : platform::TableViewCell(style, reuseIdentifier) {
  // The screen width is only a first guess for the frames; layoutSubviews sets them again from the
  // row's real width. The icon's frame doesn't depend on the width and is set just here.
  const double w = platform::ScreenProfile::main().size().width();
  setBackgroundColor(Qt::white);
  platform::View& content = contentView();
  backView_ = content.addSubview(std::make_unique<platform::View>(QRectF(0, 0, w, kRowHeight)));
  backView_->setBackgroundColor(Qt::white);
  backView_->addGestureRecognizer(std::make_unique<platform::LongPressGestureRecognizer>(
      [this](platform::LongPressGestureRecognizer& r) {
        // Reacting to Began alone gives one call per hold. The handler is looked up when the
        // gesture fires, so it can be set after construction.
        if (r.state() == platform::GestureState::Began && longPress) longPress();
      }));
  auto* icon = backView_->addSubview(std::make_unique<platform::ImageView>(QRectF(10, 10, 40, 40)));
  icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  icon->setClipsToBounds(true);
  auto& fonts = platform::FontAliases::shared();
  auto* title = backView_->addSubview(std::make_unique<platform::Label>(QRectF(60, 0, w - 90, 40)));
  title->setFont(fonts.systemFont(13));
  title->setTextColor(Qt::black);
  title->setNumberOfLines(2);
  auto* detail =
      backView_->addSubview(std::make_unique<platform::Label>(QRectF(60, 35, w - 90, 20)));
  detail->setFont(fonts.systemFont(11));
  detail->setTextColor(QColor(170, 170, 170));
  chevron_ = backView_->addSubview(std::make_unique<platform::Label>(QRectF(w - 24, 20, 12, 20)));
  chevron_->setText(QStringLiteral("›"));
  chevron_->setFont(fonts.systemFont(20));
  chevron_->setTextColor(QColor(199, 199, 204));
  separator_ = backView_->addSubview(
      std::make_unique<platform::ImageView>(kitUtils::kitImage("line_cacheFile")));
  separator_->setFrame(QRectF(0, 59.5, w, 0.5));
  // Added after the separator, so it covers the hairline while visible; both end at 60, the row's
  // height (57 + 3 and 59.5 + 0.5).
  auto* bar = backView_->addSubview(std::make_unique<platform::ProgressView>(QRectF(0, 57, w, 3)));
  bar->setProgressTintColor(Qt::red);
  bar->setHidden(true);
  // The order must match the field order of WynCacheFileItemParts. These are plain pointers; the
  // views belong to backView_.
  parts_ = {icon, title, detail, bar};
}

// The follower's callbacks capture this, so they must not outlive the row.
WynCacheFileCell::~WynCacheFileCell() { removeNotificationDuration(); }

platform::ImageView* WynCacheFileCell::typeImageView() const { return parts_.typeImageView; }
platform::Label* WynCacheFileCell::typeTitleLabel() const { return parts_.typeTitleLabel; }
platform::Label* WynCacheFileCell::typeDetailLabel() const { return parts_.typeDetailLabel; }
platform::ProgressView* WynCacheFileCell::progressView() const { return parts_.progressView; }

void WynCacheFileCell::setModel(std::shared_ptr<WynCacheFileModel> model) {
  model_ = std::move(model);
  // A null model leaves the displayed content and the subscriptions as they are; the audio
  // handlers check model_ and then do nothing.
  if (!model_) return;
  if (parts_.show(*model_)) {
    addNotificationDuration();
  } else {
    removeNotificationDuration();
  }
}

void WynCacheFileCell::addNotificationDuration() {
  follower_.follow([this](float p) { resetAudioProgress(p); }, [this] { resetAudioStop(); });
}

void WynCacheFileCell::removeNotificationDuration() { follower_.leave(); }

void WynCacheFileCell::resetAudioProgress(float value) {
  if (model_) parts_.progress(*model_, value);
}

void WynCacheFileCell::resetAudioStop() {
  if (model_) parts_.stop(*model_);
}

void WynCacheFileCell::layoutSubviews() {
  platform::TableViewCell::layoutSubviews();
  const double w = bounds().width();
  // Without a positive width the earlier frames stay, since w - 90 would give the labels a
  // negative width.
  if (w <= 0) return;
  backView_->setFrame(QRectF(0, 0, w, kRowHeight));
  parts_.typeTitleLabel->setFrame(QRectF(60, 0, w - 90, 40));
  parts_.typeDetailLabel->setFrame(QRectF(60, 35, w - 90, 20));
  chevron_->setFrame(QRectF(w - 24, 20, 12, 20));
  separator_->setFrame(QRectF(0, 59.5, w, 0.5));
  parts_.progressView->setFrame(QRectF(0, 57, w, 3));
}

void WynCacheFileCell::prepareForReuse() {
  platform::TableViewCell::prepareForReuse();
  // Leaving before the model is dropped keeps the old item's playback from moving a row that waits
  // for its next item. The labels keep their old text until setModel runs.
  removeNotificationDuration();
  model_.reset();
}

}  // namespace ovra
