// A card of the picker's grid: centred kind icon, name and size on a rounded white card, and
// the audio progress bar along its bottom edge; shows an item as a list row does.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileCell.h"
#include "platform/ui/CollectionViewCell.h"

namespace ovra {

class WynCacheFileCollectionCell : public platform::CollectionViewCell {
 public:
  static constexpr double kCardHeight = 120;

  explicit WynCacheFileCollectionCell(const QString& reuseIdentifier = QString());
  ~WynCacheFileCollectionCell() override;

  void setModel(std::shared_ptr<WynCacheFileModel> model);
  const std::shared_ptr<WynCacheFileModel>& model() const { return model_; }
  std::function<void()> longPress;

  void addNotificationDuration();
  void removeNotificationDuration();
  void resetAudioProgress(float value);
  void resetAudioStop();

  platform::View* backView() const { return backView_.data(); }
  platform::ImageView* typeImageView() const { return parts_.typeImageView; }
  platform::Label* typeTitleLabel() const { return parts_.typeTitleLabel; }
  platform::Label* typeDetailLabel() const { return parts_.typeDetailLabel; }
  platform::ProgressView* progressView() const { return parts_.progressView; }

  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  WynCacheFileItemParts parts_;
  std::shared_ptr<WynCacheFileModel> model_;
  WynCacheFileAudioFollower follower_;
  QPointer<platform::View> backView_;
};

}  // namespace ovra
