// One item of the picker's album grid: the square thumbnail, the choice circle with the
// choice number, the video length or GIF mark, and the cover over items that cannot be
// chosen now.
#pragma once

#include <QColor>
#include <functional>
#include <string>

#include "platform/media/library/PhotoAsset.h"
#include "platform/ui/CollectionViewCell.h"

namespace ovra::platform {
class Button;
class ImageView;
class Label;
class View;
}  // namespace ovra::platform

namespace ovra {

class PhotoPickerGridCell : public platform::CollectionViewCell {
 public:
  static constexpr double kSelectSide = 24;

  explicit PhotoPickerGridCell(const QString& reuseIdentifier = QString());
  ~PhotoPickerGridCell() override;

  // number: 1-based choice position, 0 when not chosen.
  void configure(const platform::media::PhotoAsset& asset, int number, bool selectable,
                 bool showSelectButton, bool showCover, const QColor& coverColor,
                 const QColor& themeColor);
  const std::string& assetIdentifier() const { return assetId_; }
  void setThumbnail(const platform::Image& image);
  // The choice circle was tapped.
  std::function<void()> onSelect;

  platform::Button* selectButton() const { return selectButton_; }
  platform::Label* indexLabel() const { return indexLabel_; }
  platform::View* cannotSelectCover() const { return cover_; }

  void prepareForReuse() override;
  void layoutSubviews() override;

 private:
  std::string assetId_;
  platform::ImageView* image_ = nullptr;
  platform::View* strip_ = nullptr;
  platform::Label* typeLabel_ = nullptr;
  platform::View* cover_ = nullptr;
  platform::Button* selectButton_ = nullptr;
  platform::Label* indexLabel_ = nullptr;
};

}  // namespace ovra
