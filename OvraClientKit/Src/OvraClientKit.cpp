#include "OvraClientKit/Src/OvraClientKit.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/KitDate.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Model/KoxDownloadLeftovers.h"
#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientKit/Src/KoxReceiveMessageDelegate.h"
#include "OvraClientKit/Src/KoxTotalUnreadCountChangedDelegate.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/TextMessage.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueueCheck.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/media/video/MediaSource.h"
#include "platform/ui/Application.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "platform/ui/Window.h"

namespace ovra {

namespace {

using platform::Json;
namespace fs = std::filesystem;

constexpr std::string_view kLastMessageKey = "lastMessage";
constexpr std::string_view kUnReadCountKey = "unReadCount";
constexpr double kThumbnailQuality = 1.0;
// The grabbed frame is scaled and encoded again as the thumbnail: kept at full quality.
constexpr double kVideoFrameQuality = 1.0;

void console(std::string_view text) { kitUtils::consoleLog(text); }

// "yyyyMMddHHmmss" and a random 0-9999, so two banners in one second rarely collide.
std::string bannerIdentifier() {
  return kit::dateext::stringFromDateWithFormat(kit::now(), "yyyyMMddHHmmss") +
         std::to_string(platform::randomUniform(10000));
}

// Just under one second: the time left until a moment taken one second ahead.
platform::Duration bannerInterval() {
  const auto target = std::chrono::system_clock::now() + std::chrono::seconds(1);
  return std::chrono::duration_cast<platform::Duration>(target - std::chrono::system_clock::now());
}

void addBanner(platform::LocalNotificationRequest request) {
  platform::LocalNotificationCenter::shared().add(std::move(request), [](const std::string& error) {
    if (error.empty()) console("成功添加推送");
  });
}

// The envelope's properties, for the banner's user info.
platform::AnyMap userInfoOf(const OvraMessage& message) {
  platform::AnyMap info;
  info["messageUUID"] = message.messageUUID;
  info["msg_id"] = message.msg_id;
  info["type"] = message.type;
  info["senderId"] = message.senderId;
  info["receiverId"] = message.receiverId;
  info["msg_from"] = message.msg_from;
  info["status"] = message.status;
  info["timestamp"] = message.timestamp;
  if (auto content = message.contentObject()) info["content"] = content->encodeWithCoder();
  return info;
}

std::string previewFor(std::int32_t code, const OvraMessage& message, bool& counted) {
  counted = true;
  switch (code) {
    case 1: {
      auto text = message.contentAs<TextMessage>();
      return text ? text->textContent : std::string();
    }
    case 2:
      return "【图片】";
    case 3:
      return "【文件】";
    case 4:
      return "【视频】";
    case 5:
      return "【机器人富文本】";
    case 7:
      return "【语音】";
    case 10:
      return "【卡片】";
    default:
      counted = false;
      return {};
  }
}

// The library measures media and grabs video frames only through the tools it is given (it
// has no media stack of its own): the kit's, installed once when the kit starts, before any
// content is made. The frame grab runs on the library's upload worker.
void installVideoTools() {
  KoxLibUtils::VideoTools tools;
  tools.durationMillis = [](const std::string& path) {
    return platform::media::MediaAsset::durationMs(path);
  };
  tools.thumbnail = [](const std::string& path) -> std::optional<std::string> {
    auto source = platform::media::MediaSource::fromPathOrUrl(path);
    if (!source) return std::nullopt;
    const platform::Image frame = kit::imageext::videoFirstFrame(*source);
    if (frame.isNull()) return std::nullopt;
    auto bytes = platform::media::ImageEncoder::jpeg(frame, kVideoFrameQuality);
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
  };
  KoxLibUtils::setVideoTools(std::move(tools));
}

// The pictures the image loading service fetches for the kit (avatars, pictures in rich text
// and robot answers, the share card, the picture viewer without a message id) are media files
// like any other: as long as bytes keep coming, up to the media policy's bound.
void useMediaFetchBoundsForPictures() {
  platform::media::ImageLoadingService::shared().setFetchTimeouts(KoxMediaFetch::kDownloadBound,
                                                                  KoxMediaFetch::kStallTimeout);
}

}  // namespace

std::shared_ptr<OvraClientKit>& OvraClientKit::instance() {
  static std::shared_ptr<OvraClientKit> kit(new OvraClientKit());
  return kit;
}

OvraClientKit& OvraClientKit::sharedOvraKit() {
  static const bool attached = [] {
    installVideoTools();
    useMediaFetchBoundsForPictures();
    instance()->attachToClient();
    KoxDownloadLeftovers::sweepAtStart();
    return true;
  }();
  (void)attached;
  return *instance();
}

OvraClientKit::OvraClientKit() {
  clearObserver_ = platform::NotificationCenter::defaultCenter().observe(
      kKoxMessageClearUnReadCountNotification,
      [this](const platform::Notification&) { clearUnReadCount(); });
}

OvraClientKit::~OvraClientKit() = default;

void OvraClientKit::attachToClient() {
  KoxClient& client = KoxClient::sharedKoxClient();
  client.setKoxReceiveMessageDelegate(instance());
  client.setThumbnailEncoder([](const KoxImageMessage::ImageData& image, int width, int height) {
    return platform::media::ImageEncoder::thumbnailJpeg(image.bytes, width, height,
                                                        kThumbnailQuality);
  });
}

void OvraClientKit::resetForTesting() {
  disableMessageNotificaiton = false;
  disableMessageAlertSound = false;
  mqttConnected_ = false;
  unReadCount = 0;
  lastMessage_.reset();
  initOption_.reset();
  initOSOption_.reset();
  connectOSOption_.reset();
  connKitStatusDelagate_.reset();
  reckitMessageDelegate_.reset();
  totalUnreadChangedDelegate_.reset();
  profileLookup_ = {};
  curAppId.clear();
  curUserId.clear();
  curAccessToken.clear();
  useMediaFetchBoundsForPictures();
  attachToClient();
}

void OvraClientKit::setProfileLookupForTesting(ProfileLookup lookup) {
  profileLookup_ = std::move(lookup);
}

// The library reads the same bundle version; one reader keeps the two from drifting apart.
std::string OvraClientKit::getSDKVersion() { return KoxLibUtils::getSDKVersion(); }

// --- Start ----------------------------------------------------------------------------------

void OvraClientKit::initSDK(const OvraInitOption& option) {
  OVRA_CHECK_MAIN_QUEUE();
  initOSOption_ = std::make_shared<OvraInitOption>(option);
  OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
      option.debug, option.apiUrl, option.onlineUrl, option.accessSecret, option.accessId,
      option.enterpriseId);
}

void OvraClientKit::initWithOption(const KoxInitOption& option) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string saved =
      platform::UserDefaults::standard().string(kServerUrlKey).value_or(std::string());
  if (!kitUtils::isBlankString(saved) && saved != option.apiUrl) {
    const std::string caches = NoxFileTool::cacheDirectory();
    for (const char* folder : {"Chat/Avatar", "Chat/ArrowMe", "Chat/MyPic", "Chat/VideoPic"}) {
      cleanFolder(caches + "/" + folder);
    }
  }
  kitUtils::setLogEnable(option.debug);
  initOption_ = std::make_shared<KoxInitOption>(option);
  KoxClient::sharedKoxClient().initWithOption(option);
}

// Removes every entry inside folder, never following a symbolic link (a link is removed
// itself; a folder that is a link is left alone). Failures are ignored.
void OvraClientKit::cleanFolder(const std::string& folder) {
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(folder, ec))) return;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code removeError;
    fs::remove_all(it->path(), removeError);
  }
}

void OvraClientKit::connect(const OvraConnectOption& option, SuccessBlock success, ErrorBlock error,
                            SuccessBlock tokenIncorrect) {
  OVRA_CHECK_MAIN_QUEUE();
  connectOSOption_ = std::make_shared<OvraConnectOption>(option);
  const Json params = option.advanceParams.is_object() ? option.advanceParams : Json::object();
  OnlineDataSave::shareOnlineDataSave().saveConnectAdParams(
      kitUtils::DataTOjsonString(params).value_or("{}"));
  KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(instance());
  OnlineRequestManager::sharedCustomerManager().getUserInfoWithUserId(
      option.visitorId, option.nickname, option.mobile, option.headUrl,
      [success = std::move(success)] {
        console("getUserInfoWithUserId connectSuccess");
        console("链接成功");
        if (success) success();
      },
      [error = std::move(error)](std::int64_t code, const std::string& text) {
        console("getUserInfoWithUserId error");
        if (error) error(code, text);
      },
      [tokenIncorrect = std::move(tokenIncorrect)] {
        console("getUserInfoWithUserId tokenIncorrect");
        if (tokenIncorrect) tokenIncorrect();
      });
}

void OvraClientKit::disconnect(const std::optional<OvraDisConnectOption>& option,
                               SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  KoxClient::sharedKoxClient().disconnect(option, std::move(success), std::move(error));
}

void OvraClientKit::setDeviceTokenData(const std::string& data) {
  OVRA_CHECK_MAIN_QUEUE();
  KoxClient::sharedKoxClient().setDeviceTokenData(data);
}

// --- Host delegates ---------------------------------------------------------------------------

void OvraClientKit::setOvraKitConnectionChangeDelegate(
    std::weak_ptr<KoxConnectionStatusChangeDelegate> d) {
  OVRA_CHECK_MAIN_QUEUE();
  connKitStatusDelagate_ = std::move(d);
  KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(instance());
}

void OvraClientKit::setKoxKitMessageRecvDelegate(std::weak_ptr<KoxReceiveMessageDelegate> d) {
  OVRA_CHECK_MAIN_QUEUE();
  reckitMessageDelegate_ = std::move(d);
}

void OvraClientKit::setKoxTotalUnreadCountChangedDelegate(
    std::weak_ptr<KoxTotalUnreadCountChangedDelegate> d) {
  OVRA_CHECK_MAIN_QUEUE();
  totalUnreadChangedDelegate_ = std::move(d);
  KoxClient::sharedKoxClient().setKoxLibTotalUnreadCountChangedDelegate(instance());
}

// --- Pass-through -----------------------------------------------------------------------------

void OvraClientKit::getUnreadMessage(
    std::function<void(const std::string& lastMessage, std::int64_t count)> success,
    std::function<void(const std::string& text)> error) {
  OVRA_CHECK_MAIN_QUEUE();
  const OnlineDataSave& save = OnlineDataSave::shareOnlineDataSave();
  OnlineRequestManager::sharedCustomerManager().sessionInfoUnreadCountCurrentVisitorId(
      save.getVisitorId(), save.getMainUniqueId(),
      [success = std::move(success)](const std::string& text, std::int64_t count) {
        if (success) success(text, count);
      },
      [error = std::move(error)](const std::string& text) {
        if (error) error(text);
      });
}

std::shared_ptr<OvraSessionInfoModel> OvraClientKit::getCurrentSessionInfo() const {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string text = OnlineDataSave::shareOnlineDataSave().getMainUniqueModel();
  if (kitUtils::isBlankString(text)) return std::make_shared<OvraSessionInfoModel>();
  const std::optional<Json> dictionary = kitUtils::dictionaryWithJsonString(text);
  if (!dictionary || !dictionary->is_object()) return nullptr;
  auto model = std::make_shared<OvraSessionInfoModel>();
  OvraSessionInfoModel::fields().decode(*model, *dictionary);
  return model;
}

void OvraClientKit::sendMessage(const KoxMessageSendOption& option, ProgressBlock progress,
                                SendSuccessBlock success, SendErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  auto post = [](const std::shared_ptr<OvraMessage>& message, bool sent) {
    platform::AnyMap info;
    info["sendSuccess"] = sent;
    platform::NotificationCenter::defaultCenter().post(kKoxMessageUpdateChatUINotification, message,
                                                       std::move(info));
  };
  KoxClient::sharedKoxClient().sendMessage(
      option,
      [progress = std::move(progress)](float value) {
        if (progress) progress(value);
      },
      [post, success = std::move(success)](std::shared_ptr<OvraMessage> message) {
        post(message, true);
        if (success) success(message);
      },
      [post, error = std::move(error)](std::shared_ptr<OvraMessage> message, std::int64_t code,
                                       const std::string& text) {
        post(message, false);
        if (error) error(message, code, text);
      });
}

std::string OvraClientKit::genFileUrlWithFileId(const std::string& fileId) {
  OVRA_CHECK_MAIN_QUEUE();
  if (kitUtils::isBlankString(fileId)) {
    KIT_DEBUG("strFileId is Null");
    return {};
  }
  return KoxClient::sharedKoxClient().genFileUrlWithFileId(fileId);
}

std::int64_t OvraClientKit::totalUnreadCount() const {
  OVRA_CHECK_MAIN_QUEUE();
  return KoxClient::sharedKoxClient().totalUnreadCount();
}

// --- Connection callbacks ---------------------------------------------------------------------

template <class Call>
void OvraClientKit::tellHost(Call&& call) {
  if (auto host = connKitStatusDelagate_.lock()) call(*host);
}

void OvraClientKit::postConnectStatus(bool connected, bool kickOut) {
  Json status = {{"connectStatus", connected}};
  if (kickOut) status["kickOut"] = true;
  platform::NotificationCenter::defaultCenter().post(kKoxUpdateConnectStatusNotification, status);
}

void OvraClientKit::onConnecting() {
  console("链接状态 ----- 正在连接");
  mqttConnected_ = false;
  postConnectStatus(false);
  tellHost([](auto& host) { host.onConnecting(); });
}

void OvraClientKit::onConnected() {
  console("链接状态 ----- 已连接");
  mqttConnected_ = true;
  postConnectStatus(true);
  tellHost([](auto& host) { host.onConnected(); });
}

void OvraClientKit::onDataSyncing() {
  console("链接状态 ----- 同步中");
  tellHost([](auto& host) { host.onDataSyncing(); });
}

void OvraClientKit::onDataSynced() {
  console("链接状态 ----- 同步完成");
  tellHost([](auto& host) { host.onDataSynced(); });
}

void OvraClientKit::onDisConnected() {
  console("链接状态 ----- 已断开连接");
  mqttConnected_ = false;
  postConnectStatus(false);
  tellHost([](auto& host) { host.onDisConnected(); });
}

void OvraClientKit::onReConnecting(std::int32_t retryCount, std::int32_t interval) {
  console("链接状态 ----- 正在重连 " + std::to_string(retryCount) +
          ", interval:" + std::to_string(interval));
  mqttConnected_ = false;
  postConnectStatus(false);
  tellHost([&](auto& host) { host.onReConnecting(retryCount, interval); });
}

void OvraClientKit::onReConnected() {
  console("链接状态 ----- 已重连");
  mqttConnected_ = true;
  postConnectStatus(true);
  tellHost([](auto& host) { host.onReConnected(); });
}

void OvraClientKit::onKickOut() {
  console("链接状态 被踢下线");
  mqttConnected_ = false;
  kit::showerror::kox_showMBErrorView("您的账号已在其他设备登录");
  postConnectStatus(false, true);
  tellHost([](auto& host) { host.onKickOut(); });
  if (disableMessageNotificaiton) return;
  platform::LocalNotificationRequest request;
  request.identifier = bannerIdentifier();
  request.title = QStringLiteral("被踢下线");
  request.subtitle = QStringLiteral("您的IM账号已在其他设备登录");
  request.sound = !disableMessageAlertSound;
  request.interval = std::chrono::seconds(1);
  if (!getStateActive()) addBanner(std::move(request));
}

// --- Messages -----------------------------------------------------------------------------------

bool OvraClientKit::isUnSupportSessionType(const OvraMessage& message) {
  return message.msg_from != 1 && message.msg_from != 2 && message.msg_from != 3;
}

// Counted in characters as the platform's text counts them (UTF-16 units): "中" alone is one.
bool OvraClientKit::accepted(const OvraMessage& message) {
  return platform::utf16Length(message.receiverId) > 1;
}

bool OvraClientKit::getStateActive() { return platform::AppLifecycle::shared().isActive(); }

bool OvraClientKit::chatScreenInFront() {
  platform::Window* window = platform::Application::shared().keyWindow();
  platform::ViewController* top = window ? window->topViewController() : nullptr;
  return dynamic_cast<OvraCustomerChatVC*>(top) != nullptr;
}

void OvraClientKit::onReceived(std::shared_ptr<OvraMessage> message, std::int32_t) {
  KIT_DEBUG("OvraClientKit KoxClientReceiveMessageDelegate");
  if (!message || !accepted(*message) || isUnSupportSessionType(*message)) return;
  KIT_DEBUG("接收到新数据 msgId:", message->msg_id, " receiverId = ", message->receiverId,
            " senderId = ", message->senderId);
  // Taken before the post: the chat screen may answer the message by opening another screen.
  const bool seenInChat = chatScreenInFront() && getStateActive();
  platform::NotificationCenter::defaultCenter().post(kKoxMessageReceivedNotification, message);
  if (auto host = reckitMessageDelegate_.lock()) {
    console("messageReceivedNotification2 ======= ");
    host->onKoxReceiveMessage(message, 0);
  }
  std::weak_ptr<OvraClientKit> weak = instance();
  platform::MainQueue::current().post([weak, message, seenInChat] {
    auto kit = weak.lock();
    if (kit && !kit->disableMessageNotificaiton) {
      kit->addNotificationWithMessage(message, seenInChat);
    }
  });
}

void OvraClientKit::addNotificationWithMessage(const std::shared_ptr<OvraMessage>& message,
                                               bool seenInChat) {
  if (!message) return;
  if (message->type == "private") {
    KIT_DEBUG("private不做本地通知");
    return;
  }
  std::weak_ptr<OvraClientKit> weak = instance();
  auto onProfile = [weak, message, seenInChat](std::shared_ptr<KoxContactDetail> profile) {
    auto kit = weak.lock();
    if (!kit) return;
    platform::LocalNotificationRequest request;
    request.title = QString::fromStdString(profile ? profile->userAlias : std::string());
    std::string subtitle;
    if (message->type == "text") {
      auto text = message->contentAs<KoxTextMessage>();
      subtitle = text ? text->content : std::string();
    } else {
      std::string kind;
      if (message->type == "image") kind = "[图片]";
      if (message->type == "voice") kind = "[语音]";
      if (message->type == "video") kind = "[视频]";
      subtitle = "您有一条新" + kind + "消息";
    }
    request.subtitle = QString::fromStdString(subtitle);
    console("disableMessageAlertSound = " + std::to_string(kit->disableMessageAlertSound ? 1 : 0));
    request.sound = !kit->disableMessageAlertSound;
    request.userInfo = userInfoOf(*message);
    request.badge = platform::Application::shared().applicationIconBadgeNumber() + 1;
    request.interval = bannerInterval();
    request.identifier = bannerIdentifier();
    if (seenInChat || (chatScreenInFront() && getStateActive())) return;
    addBanner(std::move(request));
  };
  // No profile, no banner: the message itself is already in the unread count.
  auto onError = KitFailureLog::onError("looking up the sender of a banner");
  if (profileLookup_) {
    profileLookup_(message->senderId, std::move(onProfile), std::move(onError));
  } else {
    KoxClient::sharedKoxClient().getUserInfo(message->senderId, std::move(onProfile),
                                             std::move(onError));
  }
}

void OvraClientKit::onReceivedWithMessageType(std::shared_ptr<OvraMessage> message,
                                              std::int32_t messageType) {
  console("进行消息处理messageType： " + std::to_string(messageType));
  const std::string preview = lastMessageString(message, messageType);
  if (unReadCount > 0) {
    Json object = {{std::string(kLastMessageKey), preview},
                   {std::string(kUnReadCountKey), unReadCount}};
    platform::NotificationCenter::defaultCenter().post(
        KOvraClientLibLastMessageReceivedNotification, object);
  }
}

std::string OvraClientKit::lastMessageString(const std::shared_ptr<OvraMessage>& message,
                                             std::int32_t messageType) {
  if (!message) return {};
  bool counted = false;
  std::string preview = previewFor(messageType, *message, counted);
  if (messageType == 1) console("testMessage：" + std::to_string(messageType));
  if (counted) {
    ++unReadCount;
    lastMessage_ =
        std::make_shared<OvraMessage>(message->messageUUID, message->msg_id, message->type,
                                      message->senderId, message->receiverId, message->content,
                                      message->msg_from, message->status, message->timestamp);
    lastMessage_->updateSenderType(messageType);
  }
  return preview;
}

void OvraClientKit::clearUnReadCount() {
  unReadCount = 0;
  Json object = {{std::string(kLastMessageKey), ""}, {std::string(kUnReadCountKey), 0}};
  platform::NotificationCenter::defaultCenter().post(KOvraClientLibLastMessageReceivedNotification,
                                                     object);
}

void OvraClientKit::onMessageRecalled(std::shared_ptr<OvraMessage> message) {
  KIT_DEBUG("OvraClientKit KoxClientReceiveMessageDelegate");
  if (!message || !accepted(*message)) return;
  KIT_DEBUG("接收到新数据 msgId:", message->msg_id, " receiverId = ", message->receiverId,
            " senderId = ", message->senderId);
  platform::NotificationCenter::defaultCenter().post(kKoxMessageRecalledNotification, message);
  if (auto host = reckitMessageDelegate_.lock()) {
    console("messageReceivedNotification2 ======= ");
    host->onMessageRecalled(message);
  }
}

void OvraClientKit::onChanged(std::int64_t count) {
  if (auto host = totalUnreadChangedDelegate_.lock()) host->onChanged(count);
}

}  // namespace ovra
