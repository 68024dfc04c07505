// A row of the picker's list: kind icon, name, size text on a white card with a hairline,
// and, for the audio item in play, a red progress bar and a spinning icon driven by the
// audio player's notifications. The grid's card shares the display and audio reactions.
#pragma once

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/foundation/ObserverToken.h"
#include "platform/ui/TableViewCell.h"

namespace ovra::platform {
class ImageView;
class Label;
class ProgressView;
class View;
struct Notification;
}  // namespace ovra::platform

namespace ovra {

class WynCacheFileModel;

// The parts of a row or card that show an item, and the reactions they share.
struct WynCacheFileItemParts {
  platform::ImageView* typeImageView = nullptr;
  platform::Label* typeTitleLabel = nullptr;
  platform::Label* typeDetailLabel = nullptr;
  platform::ProgressView* progressView = nullptr;

  // Icon, name, size, bar state; true when the item is audio (and should follow playback).
  bool show(const WynCacheFileModel& model) const;
  void progress(WynCacheFileModel& model, float value) const;
  void stop(const WynCacheFileModel& model) const;
  static constexpr platform::Duration kAnimation = std::chrono::milliseconds(500);
};

// Subscribes to the audio notifications on behalf of a row or card.
class WynCacheFileAudioFollower {
 public:
  void follow(std::function<void(float)> onProgress, std::function<void()> onStop);
  void leave();
  bool following() const { return following_; }

 private:
  platform::ObserverToken progressToken_;
  platform::ObserverToken stopToken_;
  bool following_ = false;
};

class WynCacheFileCell : public platform::TableViewCell {
 public:
  static constexpr double kRowHeight = 60;

  WynCacheFileCell(platform::TableViewCellStyle style, const QString& reuseIdentifier);
  ~WynCacheFileCell() override;

  void setModel(std::shared_ptr<WynCacheFileModel> model);
  const std::shared_ptr<WynCacheFileModel>& model() const { return model_; }
  std::function<void()> longPress;

  void addNotificationDuration();
  void removeNotificationDuration();
  void resetAudioProgress(float value);
  void resetAudioStop();

  platform::View* backView() const { return backView_.data(); }
  platform::ImageView* typeImageView() const;
  platform::Label* typeTitleLabel() const;
  platform::Label* typeDetailLabel() const;
  platform::ProgressView* progressView() const;

  void layoutSubviews() override;
  void prepareForReuse() override;

 private:
  WynCacheFileItemParts parts_;
  std::shared_ptr<WynCacheFileModel> model_;
  WynCacheFileAudioFollower follower_;
  QPointer<platform::View> backView_;
  QPointer<platform::View> separator_;
  QPointer<platform::Label> chevron_;
};

}  // namespace ovra
