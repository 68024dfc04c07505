/*
 * Builds a grid cell's views once in the constructor and afterwards changes just their contents,
 * so a recycled cell can stand for another asset. configure sets what depends on the asset and the
 * choice, except the picture, which arrives through setThumbnail, at once or later. assetId_ links
 * the two: the grid controller compares it before it sets a late picture. Taps on the circle leave
 * through onSelect, which the controller sets after configure and prepareForReuse clears.
 */
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerGridCell.h"

#include <cmath>

#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerIcons.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ovra {

namespace {

// Rounds to whole seconds before splitting, so that minutes carry: 59.6 gives 1:00, not 0:60.
// Seconds are padded to two digits and there is no hour part: 3725 gives 62:05.
QString durationText(double seconds) {
  const int total = static_cast<int>(std::lround(seconds));
  return QStringLiteral("%1:%2").arg(total / 60).arg(total % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

PhotoPickerGridCell::PhotoPickerGridCell(const QString& reuseIdentifier)
    : CollectionViewCell(reuseIdentifier) {
  auto& content = contentView();
  content.setClipsToBounds(true);
  content.setBackgroundColor(QColor(230, 230, 230));
  image_ = content.addSubview(std::make_unique<platform::ImageView>());
  image_->setContentMode(platform::ContentMode::ScaleAspectFill);
  image_->setClipsToBounds(true);
  strip_ = content.addSubview(std::make_unique<platform::View>());
  strip_->setBackgroundColor(QColor(0, 0, 0, 110));
  typeLabel_ = strip_->addSubview(std::make_unique<platform::Label>());
  typeLabel_->setFont(platform::FontAliases::shared().systemFont(11));
  typeLabel_->setTextColor(Qt::white);
  typeLabel_->setTextAlignment(platform::TextAlignment::Right);
  // Added before the button, so the choice circle lies above the cover. It takes no touches, which
  // leaves a tap on a covered item to the cell.
  cover_ = content.addSubview(std::make_unique<platform::View>());
  cover_->setUserInteractionEnabled(false);
  selectButton_ = content.addSubview(std::make_unique<platform::Button>());
  selectButton_->setEnlargedEdge(8);
  selectButton_->setAdjustsImageWhenHighlighted(false);
  selectButton_->addTarget(platform::kControlEventTouchUpInside, [this](platform::Button&) {
    if (onSelect) onSelect();
  });
  indexLabel_ = selectButton_->addSubview(std::make_unique<platform::Label>());
  indexLabel_->setFont(platform::FontAliases::shared().boldSystemFont(13));
  indexLabel_->setTextColor(Qt::white);
  indexLabel_->setTextAlignment(platform::TextAlignment::Center);
  indexLabel_->setUserInteractionEnabled(false);
}

PhotoPickerGridCell::~PhotoPickerGridCell() = default;

void PhotoPickerGridCell::configure(const platform::media::PhotoAsset& asset, int number,
                                    bool selectable, bool showSelectButton, bool showCover,
                                    const QColor& coverColor, const QColor& themeColor) {
  // A recycled cell drops the former asset's picture, or it would show the wrong photo until the
  // new one comes. The same asset configured again keeps its picture.
  if (assetId_ != asset.localIdentifier) image_->setImage(platform::Image());
  assetId_ = asset.localIdentifier;
  const bool video = asset.mediaType == platform::media::PhotoMediaType::Video;
  const bool gif = asset.uniformTypeIdentifier == "com.compuserve.gif";
  strip_->setHidden(!video && !gif);
  typeLabel_->setText(video ? durationText(asset.duration) : QStringLiteral("GIF"));
  selectButton_->setHidden(!showSelectButton);
  if (number > 0) {
    selectButton_->setImage(PhotoPickerIcons::disc(kSelectSide, themeColor, false));
    indexLabel_->setText(QString::number(number));
  } else {
    selectButton_->setImage(PhotoPickerIcons::ring(kSelectSide, Qt::white));
    indexLabel_->setText(QString());
  }
  indexLabel_->setHidden(number == 0);
  cover_->setBackgroundColor(coverColor);
  // The cover needs both the setting and an item that cannot be chosen now. A chosen item counts
  // as selectable, since it can be let go, and so stays uncovered.
  cover_->setHidden(!showCover || selectable);
  setNeedsLayout();
}

void PhotoPickerGridCell::setThumbnail(const platform::Image& image) { image_->setImage(image); }

void PhotoPickerGridCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  // The closure holds the former item's index; kept, a tap could toggle the wrong item.
  onSelect = nullptr;
}

void PhotoPickerGridCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const QRectF b = bounds();
  image_->setFrame(b);
  cover_->setFrame(b);
  strip_->setFrame(QRectF(0, b.height() - 18, b.width(), 18));
  typeLabel_->setFrame(QRectF(4, 0, b.width() - 8, 18));
  selectButton_->setFrame(QRectF(b.width() - kSelectSide - 4, 4, kSelectSide, kSelectSide));
  indexLabel_->setFrame(QRectF(0, 0, kSelectSide, kSelectSide));
}

}  // namespace ovra
