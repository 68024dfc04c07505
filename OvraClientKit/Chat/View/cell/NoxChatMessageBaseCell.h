// The base of every chat row with a bubble: time line, sender-name strip, avatar and name,
// bubble, the visitor's send state (spinner, retry button) and a read label, all placed from
// the row's KoxMessageFrame. Avatar and name come from the visitor settings or from the
// agent-profile cache, asked of the service when missing. User actions go to a weak
// BaseCellDelegate. A cell shows one row at a time: late answers for an earlier row leave it
// alone.
//
//   cell->setModelFrame(frame);   // subclasses call this first, then lay out their content
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/TableViewCell.h"

namespace ovra::platform {
class ActivityIndicator;
class Button;
class GestureRecognizer;
class Image;
class ImageView;
class Label;
}  // namespace ovra::platform

namespace ovra {

class BaseCellDelegate;
class KoxMessageFrame;
class KoxMessageModel;
class NoxHeadImageView;
class NoxMessageTopTimeView;
class NoxMessageTopView;
class OnlineClientInfoModel;

class NoxChatMessageBaseCell : public platform::TableViewCell {
 public:
  static constexpr std::int64_t kAvatarPressMs = 300;
  static constexpr std::int64_t kCellPressMs = 500;

  explicit NoxChatMessageBaseCell(
      platform::TableViewCellStyle style = platform::TableViewCellStyle::Default,
      const QString& reuseIdentifier = QString());
  ~NoxChatMessageBaseCell() override;

  std::shared_ptr<BaseCellDelegate> longPressDelegate() const { return delegate_.lock(); }
  void setLongPressDelegate(const std::shared_ptr<BaseCellDelegate>& d) { delegate_ = d; }
  const std::shared_ptr<KoxMessageFrame>& modelFrame() const { return modelFrame_; }

  // Stores the row and applies the shared layout; subclasses call it first.
  virtual void setModelFrame(std::shared_ptr<KoxMessageFrame> frame);
  // The last step of setModelFrame: a rounded bubble of the look-and-feel colour.
  virtual void setBubbleColor(bool isSender);

  NoxMessageTopTimeView* messageTopTimeView() const { return topTimeView_; }
  NoxMessageTopView* messageTopView() const { return topView_; }
  platform::ImageView* bubbleView() const { return bubbleView_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  NoxHeadImageView* headImageView() const { return headImageView_; }
  platform::ActivityIndicator* activityView() const { return activityView_; }
  platform::Button* retryButton() const { return retryButton_; }
  platform::Label* readLabel() const { return readLabel_; }

  // The line under a row that was cut (made when a row first needs it).
  platform::Label* cutNoticeLabel() const { return cutNoticeLabel_; }

  // The group read state of a visitor's row in a group conversation ("to" begins with "g-"
  // and "from" holds "customer-customer-customer-customer"): "客户已读" in light grey or
  // "客户未读" in blue in the read label, "" for a failed row. Other rows are left alone.
  void DravoCustomerUnreadStatusDisplayWithModel(const KoxMessageModel& model);

  void longPressRecognizer(platform::GestureRecognizer& recognizer);
  void headClicked(platform::GestureRecognizer& recognizer);
  void retryButtonClick();

  // The bundle picture "OvraClient.bundle/<name>".
  static platform::Image bundleImage(const std::string& name);
  // The same picture drawn in one colour, its shape kept: artwork on the visitor's coloured
  // bubble takes the colour of the bubble's text.
  static platform::Image bundleImage(const std::string& name, const QColor& colour);

  // Seams for tests: the profile request and the avatar load (url "" shows the placeholder).
  using ProfileRequest =
      std::function<void(const std::string& sender, const std::string& senderType,
                         std::function<void(std::shared_ptr<OnlineClientInfoModel>)> success,
                         std::function<void(std::int64_t code, const std::string& text)> error)>;
  using AvatarLoader = std::function<void(platform::ImageView& view, const std::string& url,
                                          const platform::Image& placeholder)>;
  static void setProfileRequestForTesting(ProfileRequest request);
  static void setAvatarLoaderForTesting(AvatarLoader loader);

 private:
  void placeAvatarAndName(const KoxMessageFrame& frame);
  void showCutNotice(const KoxMessageFrame& frame);
  void showVisitor();
  void showReceived(const std::string& from);
  void askProfile(const std::string& from, const std::string& cachedName,
                  const std::string& cachedUrl);
  void loadAvatar(const std::string& url);
  void showDefaultAvatar();
  void applyDeliveryState(const std::shared_ptr<KoxMessageFrame>& frame);
  void applyBubbleImage(const KoxMessageFrame& frame, bool isSender);
  void showName(const std::string& name);

  std::weak_ptr<BaseCellDelegate> delegate_;
  std::shared_ptr<KoxMessageFrame> modelFrame_;
  NoxMessageTopTimeView* topTimeView_ = nullptr;
  NoxMessageTopView* topView_ = nullptr;
  platform::ImageView* bubbleView_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  NoxHeadImageView* headImageView_ = nullptr;
  platform::ActivityIndicator* activityView_ = nullptr;
  platform::Button* retryButton_ = nullptr;
  platform::Label* readLabel_ = nullptr;
  platform::Label* cutNoticeLabel_ = nullptr;
};

}  // namespace ovra
