/*
 * Fills one reusable chat row from a message frame and keeps it right while work started for it is
 * still running. setModelFrame is the entry: it stores the frame, places the views, picks avatar
 * and name, sets the send state or the received look, and ends with the bubble. A sender with an
 * incomplete cache entry leads to a profile request shared through a static map, whose answer
 * fills the media cache and the waiting cells. Queued blocks and profile answers compare the
 * stored frame with the one they were made for, so a cell reused in between is left as it is.
 */
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopView.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineClientInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/LongPressGestureRecognizer.h"

namespace ovra {
namespace {

constexpr const char* kDefaultAvatar = "default_avatar";
constexpr const char* kServiceAvatar = "customer_service_default_avatar";
constexpr const char* kServiceName = "客服";

// Holds the request set by setProfileRequestForTesting; while it is empty, askProfile goes to
// OnlineRequestManager.
NoxChatMessageBaseCell::ProfileRequest& profileRequest() {
  static NoxChatMessageBaseCell::ProfileRequest request;
  return request;
}

// Profiles asked and not answered yet, by sender: every row that shows the sender meanwhile
// waits for that answer instead of asking again, and each gets it (main queue only).
struct ProfileWaiter {
  QPointer<NoxChatMessageBaseCell> cell;
  std::function<void(std::shared_ptr<OnlineClientInfoModel>)> answered;
  std::function<void(std::int64_t, const std::string&)> failed;
};
// The entry of one sender. Its presence in the map is the mark that a request is running, so it
// has to be removed when the answer comes, or that sender would not be asked again.
struct ProfileWaiters {
  std::vector<ProfileWaiter> waiters;
};

std::map<std::string, ProfileWaiters>& askedProfiles() {
  static std::map<std::string, ProfileWaiters> asked;
  return asked;
}

NoxChatMessageBaseCell::AvatarLoader& avatarLoader() {
  static NoxChatMessageBaseCell::AvatarLoader loader;
  return loader;
}

// Text that does not parse, JSON that is no object, and a template that is missing or not a string
// all count as no.
bool isRtcMedia(const KoxNoxMessage& record) {
  const auto json = kitUtils::dictionaryWithJsonString(record.contentText());
  if (!json || !json->is_object()) return false;
  const auto it = json->find("template");
  return it != json->end() && it->is_string() && it->get<std::string>() == "kox-rtcMedia";
}

// The first match wins. The custom types get custombeijing1 unless the content is rtc media, which
// falls through to the plain bubble of its side. For example a TypeCustom row with template
// kox-rtcMedia ends at liaotianbeijing2 when sent and at liaotianbeijing1 when received.
std::string bubbleImageName(const KoxNoxMessage& record, bool isSender) {
  const std::string& t = record.type;
  if (isSender && (t == TypeFile || t == TypePicText)) return "liaotianfile";
  if (t == TypeCustom || t == TypeCustomFile) {
    if (!isRtcMedia(record)) return "custombeijing1";
  }
  return isSender ? "liaotianbeijing2" : "liaotianbeijing1";
}

}  // namespace

// The content view owns the views made here and the members are plain pointers into it, so a
// subclass should hide a part and not remove it.
NoxChatMessageBaseCell::NoxChatMessageBaseCell(platform::TableViewCellStyle style,
                                               const QString& reuseIdentifier)
    : TableViewCell(style, reuseIdentifier) {
  setBackgroundColor(Qt::transparent);
  setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  auto& content = contentView();
  topTimeView_ = content.addSubview(std::make_unique<NoxMessageTopTimeView>());
  topView_ = content.addSubview(std::make_unique<NoxMessageTopView>());
  bubbleView_ = content.addSubview(std::make_unique<platform::ImageView>());
  nameLabel_ = content.addSubview(std::make_unique<platform::Label>());
  nameLabel_->setBackgroundColor(Qt::transparent);
  nameLabel_->setFont(platform::FontAliases::shared().systemFont(12));
  nameLabel_->setTextColor(QColor(89, 89, 89));
  headImageView_ = content.addSubview(std::make_unique<NoxHeadImageView>());
  headImageView_->setUserInteractionEnabled(true);
  QPointer<NoxChatMessageBaseCell> self(this);
  auto head = std::make_unique<platform::LongPressGestureRecognizer>(
      [self](platform::GestureRecognizer& r) {
        if (self) self->headClicked(r);
      });
  head->minimumPressDuration = std::chrono::milliseconds(kAvatarPressMs);
  headImageView_->addGestureRecognizer(std::move(head));
  activityView_ = content.addSubview(
      std::make_unique<platform::ActivityIndicator>(platform::ActivityIndicatorStyle::Gray));
  retryButton_ = content.addSubview(std::make_unique<platform::Button>());
  retryButton_->setImage(bundleImage("button_retry_comment"), platform::kControlStateNormal);
  retryButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->retryButtonClick();
  });
  readLabel_ = content.addSubview(std::make_unique<platform::Label>());
  readLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 12));
  readLabel_->setTextColor(QColor(153, 153, 153));
  auto press = std::make_unique<platform::LongPressGestureRecognizer>(
      [self](platform::GestureRecognizer& r) {
        if (self) self->longPressRecognizer(r);
      });
  press->minimumPressDuration = std::chrono::milliseconds(kCellPressMs);
  addGestureRecognizer(std::move(press));
}

NoxChatMessageBaseCell::~NoxChatMessageBaseCell() = default;

platform::Image NoxChatMessageBaseCell::bundleImage(const std::string& name) {
  return kitUtils::kitImage(name);
}

// Recolours a bundle picture by its alpha. SourceIn keeps the coverage of the pixels already there
// and replaces their colour, so a half transparent edge pixel stays half transparent in the new
// colour. That needs a format with alpha, hence the conversion. A null picture is returned
// unchanged.
platform::Image NoxChatMessageBaseCell::bundleImage(const std::string& name, const QColor& colour) {
  const platform::Image image = bundleImage(name);
  if (image.isNull()) return image;
  QImage pixels = image.pixels().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&pixels);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(pixels.rect(), colour);
  // The painter has to let go of pixels before they are moved into the new image.
  painter.end();
  platform::Image drawn(std::move(pixels), image.scale(), image.orientation());
  drawn.setName(image.name());
  return drawn;
}

// Forgets the running requests as well. An entry left from the former request would make the next
// askProfile for that sender join it as a waiter and not call the new one.
void NoxChatMessageBaseCell::setProfileRequestForTesting(ProfileRequest request) {
  profileRequest() = std::move(request);
  askedProfiles().clear();
}

void NoxChatMessageBaseCell::setAvatarLoaderForTesting(AvatarLoader loader) {
  avatarLoader() = std::move(loader);
}

// The frame is stored first because the queued blocks and askProfile work from modelFrame_. A null
// frame ends the call with the views as they were; a frame without model or message still gets its
// placement and cut notice, but no avatar, send state or bubble look.
void NoxChatMessageBaseCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  modelFrame_ = std::move(frame);
  if (!modelFrame_) return;
  // Each queued block keeps this copy, so the frame lives until the block has run and can be
  // compared by pointer with the one shown then.
  const auto frameCopy = modelFrame_;
  headImageView_->setFrame(frameCopy->headImageViewF);
  nameLabel_->setFrame(frameCopy->headNameF);
  QPointer<NoxChatMessageBaseCell> self(this);
  // Placed now, so the first frame that shows the row has its bubble, and again after the
  // subclass's own synchronous work, like the rest of the queued placement.
  bubbleView_->setFrame(frameCopy->bubbleViewF);
  platform::MainQueue::current().post([self, frameCopy] {
    if (self && self->modelFrame_ == frameCopy) self->bubbleView_->setFrame(frameCopy->bubbleViewF);
  });
  topView_->setFrame(frameCopy->topViewF);
  topTimeView_->setFrame(frameCopy->topTimeViewF);
  showCutNotice(*frameCopy);
  const auto& model = frameCopy->model();
  if (!model || !model->message) return;
  const KoxNoxMessage& record = *model->message;
  placeAvatarAndName(*frameCopy);
  topTimeView_->showTimeText(frameCopy->timeText().get());
  if (model->isSender) {
    activityView_->setFrame(frameCopy->activityF);
    retryButton_->setFrame(frameCopy->retryButtonF);
    platform::MainQueue::current().post([self, frameCopy] {
      if (!self || self->modelFrame_ != frameCopy) return;
      self->activityView_->setFrame(frameCopy->activityF);
      self->retryButton_->setFrame(frameCopy->retryButtonF);
    });
    topView_->messageSendName("", true, 0);
    applyDeliveryState(frameCopy);
    // The artwork goes in first and the colour second: setBubbleColor as defined here replaces the
    // image, while an override that leaves bubbleView_ alone keeps the artwork.
    applyBubbleImage(*frameCopy, true);
    setBubbleColor(true);
    return;
  }
  const std::string name =
      kitUtils::isBlankString(record.senderName) ? std::string() : *record.senderName;
  if (!name.empty()) topView_->messageSendName(name, false, 0);
  retryButton_->setHidden(true);
  // A received row never spins: stop a spinner a visitor row left in this reused cell, queued
  // so that it lands after any start queued for that earlier row.
  platform::MainQueue::current().post([self, frameCopy] {
    if (!self || self->modelFrame_ != frameCopy) return;
    self->activityView_->stopAnimating();
    self->activityView_->setHidden(true);
  });
  applyBubbleImage(*frameCopy, false);
  setBubbleColor(false);
}

void NoxChatMessageBaseCell::showCutNotice(const KoxMessageFrame& frame) {
  const auto notice = frame.cutNoticeText();
  if (!notice) {
    if (cutNoticeLabel_) cutNoticeLabel_->setHidden(true);
    return;
  }
  if (!cutNoticeLabel_) {
    // Made on first need and added last, so it sits over the row's content.
    cutNoticeLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  }
  cutNoticeLabel_->setHidden(false);
  cutNoticeLabel_->setFrame(frame.cutNoticeF);
  notice->showIn(*cutNoticeLabel_);
}

void NoxChatMessageBaseCell::DravoCustomerUnreadStatusDisplayWithModel(
    const KoxMessageModel& model) {
  if (!model.message || !model.isSender) return;
  const KoxNoxMessage& record = *model.message;
  // rfind with position 0 tests the start alone: "g-12" gives 0 and passes, "ag-12" gives npos and
  // leaves the label as it was.
  if (record.to.rfind("g-", 0) != 0 ||
      record.from.find("customer-customer-customer-customer") == std::string::npos) {
    return;
  }
  if (record.deliveryState == DeliveryState::Failed) {
    readLabel_->setText(QString());
    return;
  }
  const bool read = record.status == 1;
  readLabel_->setText(read ? QStringLiteral("客户已读") : QStringLiteral("客户未读"));
  readLabel_->setTextColor(read ? QColor(153, 153, 153) : QColor(24, 144, 255));
}

// The sender id decides whose avatar and name are shown, while side and send state follow
// isSender. The message must not be null.
void NoxChatMessageBaseCell::placeAvatarAndName(const KoxMessageFrame& frame) {
  const KoxNoxMessage& record = *frame.model()->message;
  if (record.from == OnlineDataSave::shareOnlineDataSave().getVisitorId()) {
    showVisitor();
  } else {
    showReceived(record.from);
  }
}

void NoxChatMessageBaseCell::showVisitor() {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  loadAvatar(save.getVisitorHeaderUrl());
  nameLabel_->setTextAlignment(platform::TextAlignment::Right);
  nameLabel_->setText(QString::fromStdString(save.getVisitorName()));
  if (!OvraKitCustomInfo::shareCustomInfo()->Chat_visitorName_show) nameLabel_->setText(QString());
}

// Stops at the cache when it has both name and picture. With either missing, the profile is asked
// and the cached half is passed on.
void NoxChatMessageBaseCell::showReceived(const std::string& from) {
  nameLabel_->setTextAlignment(platform::TextAlignment::Left);
  auto& store = NoxMediaManager::sharedManager();
  const std::string name = store.getHeadNameWithUserId(from);
  const std::string url = store.getHeadImgUrlWithUserId(from);
  if (!name.empty() && !url.empty()) {
    showName(name);
    // These two values are names of bundle pictures, so they are drawn from the bundle here and
    // not handed to the loader.
    if (url == kServiceAvatar || url == kDefaultAvatar) {
      headImageView_->imageView()->setImage(bundleImage(url));
    } else {
      loadAvatar(url);
    }
    return;
  }
  askProfile(from, name, url);
}

// Shows what is known, then joins the waiters for this sender; the first to join also sends the
// request. For avatar and name separately, the answer comes first, then the cached value, then the
// default avatar or kServiceName.
void NoxChatMessageBaseCell::askProfile(const std::string& from, const std::string& cachedName,
                                        const std::string& cachedUrl) {
  // Held weakly: an answer that never comes keeps no row alive.
  const std::weak_ptr<KoxMessageFrame> asked = modelFrame_;
  // Until the profile comes, what is known: never a blank circle or a reused row's avatar.
  if (!cachedName.empty()) showName(cachedName);
  cachedUrl.empty() ? showDefaultAvatar() : loadAvatar(cachedUrl);
  QPointer<NoxChatMessageBaseCell> self(this);
  // The cell changes only while it still shows the row the answer was asked for.
  auto success = [self, asked, cachedName, cachedUrl](std::shared_ptr<OnlineClientInfoModel> info) {
    // asked.lock() is null when the frame has gone, so the separate test of modelFrame_ keeps two
    // nulls from matching.
    if (!self || !self->modelFrame_ || self->modelFrame_ != asked.lock()) return;
    if (!info) {
      self->showName(cachedName.empty() ? kServiceName : cachedName);
      cachedUrl.empty() ? self->showDefaultAvatar() : self->loadAvatar(cachedUrl);
      return;
    }
    if (!info->avatar.empty()) {
      self->loadAvatar(info->avatar);
    } else if (!cachedUrl.empty()) {
      self->loadAvatar(cachedUrl);
    } else {
      self->showDefaultAvatar();
    }
    if (!info->nickName.empty()) {
      self->showName(info->nickName);
    } else {
      self->showName(cachedName.empty() ? kServiceName : cachedName);
    }
  };
  auto failure = [self, asked, cachedName, cachedUrl](std::int64_t, const std::string&) {
    if (!self || !self->modelFrame_ || self->modelFrame_ != asked.lock()) return;
    self->showName(cachedName.empty() ? kServiceName : cachedName);
    cachedUrl.empty() ? self->showDefaultAvatar() : self->loadAvatar(cachedUrl);
  };
  // try_emplace leaves a running entry as it is. With three rows of one new sender, the first gets
  // true and sends the request, and the other two just add a waiter.
  auto [waiting, first] = askedProfiles().try_emplace(from);
  // One waiter per cell: the row a reused cell showed before waits no more.
  auto& waiters = waiting->second.waiters;
  waiters.erase(
      std::remove_if(waiters.begin(), waiters.end(),
                     [this](const ProfileWaiter& w) { return !w.cell || w.cell == this; }),
      waiters.end());
  // Added before the request goes out, because an answer given during the call itself would
  // otherwise find no waiter.
  waiters.push_back({self, std::move(success), std::move(failure)});
  if (first) {
    // The cache is written whatever the cells show by then.
    auto answered = [from](std::shared_ptr<OnlineClientInfoModel> info) {
      // Taking the entry out first ends the running state before the waiters are called, so a new
      // question for this sender starts a new request, and a second answer finds no entry and
      // stops after the cache writes.
      auto node = askedProfiles().extract(from);
      auto& store = NoxMediaManager::sharedManager();
      // Empty fields are not stored, so they do not overwrite a cached value.
      if (info && !info->avatar.empty()) store.savaHeadImgUrl(info->avatar, from);
      if (info && !info->nickName.empty()) store.savaHeadName(info->nickName, from);
      if (node.empty()) return;
      for (auto& w : node.mapped().waiters) w.answered(info);
    };
    auto failed = [from](std::int64_t code, const std::string& text) {
      auto node = askedProfiles().extract(from);
      if (node.empty()) return;
      for (auto& w : node.mapped().waiters) w.failed(code, text);
    };
    if (profileRequest()) {
      profileRequest()(from, "1", std::move(answered), std::move(failed));
    } else {
      OnlineRequestManager::sharedCustomerManager().getClientInfoWithSender(
          from, "1", std::move(answered), std::move(failed));
    }
  }
  // With an empty cachedName showName may not have run yet, so a name from an earlier row is
  // cleared here when names are switched off.
  if (!OvraKitCustomInfo::shareCustomInfo()->Chat_ovraRobotName_show) nameLabel_->setText({});
}

void NoxChatMessageBaseCell::showName(const std::string& name) {
  if (!OvraKitCustomInfo::shareCustomInfo()->Chat_ovraRobotName_show) {
    nameLabel_->setText(QString());
    return;
  }
  nameLabel_->setText(QString::fromStdString(name));
}

void NoxChatMessageBaseCell::loadAvatar(const std::string& url) {
  const platform::Image placeholder = bundleImage(kDefaultAvatar);
  auto& view = *headImageView_->imageView();
  if (avatarLoader()) {
    avatarLoader()(view, url, placeholder);
    return;
  }
  if (url.empty()) {
    // The load for an earlier row of this view is cancelled first; otherwise it could finish later
    // and cover the placeholder.
    platform::media::ImageLoadingService::shared().cancel(view);
    view.setImage(placeholder);
    return;
  }
  platform::media::ImageLoadingService::shared().setImage(view, url, "avatar/" + url, placeholder);
}

void NoxChatMessageBaseCell::showDefaultAvatar() {
  if (avatarLoader()) {
    avatarLoader()(*headImageView_->imageView(), "", bundleImage(kDefaultAvatar));
    return;
  }
  platform::media::ImageLoadingService::shared().cancel(*headImageView_->imageView());
  headImageView_->imageView()->setImage(bundleImage(kDefaultAvatar));
}

// Spinner and retry button exclude each other: sending shows the spinner, failed the button, sent
// neither. The start for a sending row and the stop for a sent one are queued, so they run in the
// order the rows were set.
void NoxChatMessageBaseCell::applyDeliveryState(const std::shared_ptr<KoxMessageFrame>& frame) {
  QPointer<NoxChatMessageBaseCell> self(this);
  switch (frame->model()->message->deliveryState) {
    case DeliveryState::Sending:
      // Queued, so the start lands after a stop queued for an earlier row of this cell; a send
      // refused at once has made the row failed by then, and its retry mark shows alone.
      platform::MainQueue::current().post([self, frame] {
        if (self && self->modelFrame_ == frame &&
            frame->model()->message->deliveryState == DeliveryState::Sending) {
          self->activityView_->startAnimating();
        }
      });
      activityView_->setHidden(false);
      retryButton_->setHidden(true);
      break;
    case DeliveryState::Sent:
      platform::MainQueue::current().post([self, frame] {
        if (self && self->modelFrame_ == frame) self->activityView_->stopAnimating();
      });
      activityView_->setHidden(true);
      retryButton_->setHidden(true);
      break;
    case DeliveryState::Failed:
      // Stopping at once is enough: a start still queued for this row finds the state no longer
      // Sending, and one for another row fails the frame comparison.
      activityView_->stopAnimating();
      activityView_->setHidden(true);
      retryButton_->setHidden(false);
      readLabel_->setText(QString());
      break;
  }
}

void NoxChatMessageBaseCell::applyBubbleImage(const KoxMessageFrame& frame, bool isSender) {
  const platform::Image image =
      bundleImage(bubbleImageName(*frame.model()->message, isSender)).stretchable(10, 30);
  bubbleView_->setImage(image);
}

// The settings are read on each call, so a changed colour shows when the row is next set. Clipping
// makes the filled image follow the rounded corners.
void NoxChatMessageBaseCell::setBubbleColor(bool isSender) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  const double radius =
      isSender ? info->senderBubble_cornerRadius : info->receiveBubble_cornerRadius;
  const auto fill = isSender ? info->senderBubble_backGround : info->receiveBubble_backGround;
  bubbleView_->setCornerRadius(radius);
  bubbleView_->setImage(
      platform::Image::filled(fill.value_or(isSender ? QColor(60, 140, 255) : QColor(Qt::white))));
  bubbleView_->setClipsToBounds(true);
}

void NoxChatMessageBaseCell::longPressRecognizer(platform::GestureRecognizer& recognizer) {
  if (auto d = delegate_.lock()) d->longPress(recognizer);
}

// Acts on the Ended state alone, so one press gives one call and not one per state change. Rows of
// the visitor and delegates that do not implement the call are ignored.
void NoxChatMessageBaseCell::headClicked(platform::GestureRecognizer& recognizer) {
  if (recognizer.state() != platform::GestureState::Ended) return;
  auto d = delegate_.lock();
  if (!d || !d->implementsHeadImageClicked() || !modelFrame_ || !modelFrame_->model()) return;
  if (modelFrame_->model()->isSender) return;
  d->headImageClicked(modelFrame_->model());
}

void NoxChatMessageBaseCell::retryButtonClick() {
  auto d = delegate_.lock();
  if (d && d->implementsReSendMessage()) d->reSendMessage(*this);
}

}  // namespace ovra
