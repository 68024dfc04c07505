/*
 * Builds and lays out a 120-point grid card, leaving the display of the item and the audio
 * reactions to the WynCacheFileItemParts and WynCacheFileAudioFollower it shares with the list
 * row. setModel shows the item and starts or ends following; notifications then come back through
 * resetAudioProgress and resetAudioStop. Subviews are made without frames, so nothing has a place
 * until layoutSubviews runs.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileCollectionCell.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"
#include "platform/ui/ProgressView.h"

namespace ovra {

WynCacheFileCollectionCell::WynCacheFileCollectionCell(const QString& reuseIdentifier)
    : platform::CollectionViewCell(reuseIdentifier) {
  platform::View& content = contentView();
  backView_ = content.addSubview(std::make_unique<platform::View>());
  backView_->setBackgroundColor(Qt::white);
  backView_->setCornerRadius(10);
  // Clipping cuts the progress bar to the rounded corners, as it runs the full width along the
  // bottom edge.
  backView_->setClipsToBounds(true);
  backView_->addGestureRecognizer(std::make_unique<platform::LongPressGestureRecognizer>(
      [this](platform::LongPressGestureRecognizer& r) {
        if (r.state() == platform::GestureState::Began && longPress) longPress();
      }));
  auto& fonts = platform::FontAliases::shared();
  auto* icon = backView_->addSubview(std::make_unique<platform::ImageView>());
  icon->setContentMode(platform::ContentMode::ScaleAspectFill);
  icon->setClipsToBounds(true);
  auto* title = backView_->addSubview(std::make_unique<platform::Label>());
  title->setFont(fonts.systemFont(13));
  title->setTextColor(Qt::black);
  title->setNumberOfLines(2);
  auto* detail = backView_->addSubview(std::make_unique<platform::Label>());
  detail->setFont(fonts.systemFont(11));
  detail->setTextColor(QColor(170, 170, 170));
  auto* bar = backView_->addSubview(std::make_unique<platform::ProgressView>());
  bar->setProgressTintColor(Qt::red);
  bar->setHidden(true);
  // Filled in the field order of WynCacheFileItemParts; backView_ owns the views.
  parts_ = {icon, title, detail, bar};
}

WynCacheFileCollectionCell::~WynCacheFileCollectionCell() { removeNotificationDuration(); }

void WynCacheFileCollectionCell::layoutSubviews() {
  platform::CollectionViewCell::layoutSubviews();
  const double cw = bounds().width();
  backView_->setFrame(QRectF(0, 0, cw, kCardHeight));
  // Centred by halving the space left over: a card 180 wide puts the 40-point icon at x = 70.
  parts_.typeImageView->setFrame(QRectF((cw - 40) * 0.5, 10, 40, 40));
  parts_.typeTitleLabel->setFrame(QRectF(10, 60, cw - 20, 40));
  parts_.typeDetailLabel->setFrame(QRectF(10, 100, cw - 20, 20));
  // Ends at the card's height (117 + 3 = 120) and overlaps the last 3 points of the size label,
  // above which it is drawn because it was added later.
  parts_.progressView->setFrame(QRectF(0, 117, cw, 3));
}

void WynCacheFileCollectionCell::setModel(std::shared_ptr<WynCacheFileModel> model) {
  model_ = std::move(model);
  // With null, the old content and any subscriptions remain, and the audio handlers ignore what
  // arrives.
  if (!model_) return;
  if (parts_.show(*model_)) {
    addNotificationDuration();
  } else {
    // Needed when a card that followed an audio item is given a file of another kind.
    removeNotificationDuration();
  }
}

void WynCacheFileCollectionCell::addNotificationDuration() {
  follower_.follow([this](float p) { resetAudioProgress(p); }, [this] { resetAudioStop(); });
}

void WynCacheFileCollectionCell::removeNotificationDuration() { follower_.leave(); }

void WynCacheFileCollectionCell::resetAudioProgress(float value) {
  if (model_) parts_.progress(*model_, value);
}

void WynCacheFileCollectionCell::resetAudioStop() {
  if (model_) parts_.stop(*model_);
}

void WynCacheFileCollectionCell::prepareForReuse() {
  platform::CollectionViewCell::prepareForReuse();
  // A card waiting for reuse must not react to playback; setModel subscribes again if the next
  // item is audio.
  removeNotificationDuration();
  model_.reset();
}

}  // namespace ovra
