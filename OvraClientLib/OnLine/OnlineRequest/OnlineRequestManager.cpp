/*
 * Builds, signs and sends the customer-service HTTP requests, then turns each JSON reply into a
 * success or error callback. An operation collects its parameters from its arguments and the
 * persisted settings, wraps them in a request object and hands it to start, which picks the host
 * and routes the outcome. Operations with the plain status-and-result check go through
 * startEnvelope; those with their own rules or error texts read the reply themselves. Order
 * matters between calls: getUserInfoWithUserId stores the visitor that later operations read back,
 * and visitorReadyWithDict stores the session id that the survey calls fall back on.
 */
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include <sys/utsname.h>

#include "OvraClientLib/Common/NetWork/Request/KoxSessionInfoReadRequest.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineTokenModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetAppSettingRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetChatListRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetInvestigationInfoRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetInvestigationStateRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetInvestigationUrlRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetServiceInfoRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineGetTokenRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSendFileRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSendImageRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSendVideoRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSendVoiceRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineSubmitInvestigationRequest.h"
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineVisitorReadyRequest.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/MainQueueCheck.h"

namespace ovra {

namespace {

using platform::Json;
using ReplyBlock = std::function<void(const Json& reply)>;
using platform::loose::textMember;
using FailBlock = std::function<void(const std::string& text)>;

// Texts handed to the error callbacks when the service gives no usable reason. kSubmitFailedText
// differs: it replaces whatever the service said when a survey answer fails the envelope check.
constexpr const char* kNoOnlineUrlText = "客服服务地址为空";
constexpr const char* kNoVisitorIdText = "访客ID为空";
constexpr const char* kNoSessionText = "会话开启失败";
constexpr const char* kSubmitFailedText = "提交失败";
constexpr const char* kUnreadFailedText = "获取未读数失败";
constexpr const char* kBadShapeText = "返回数据格式错误";

OnlineDataSave& store() { return OnlineDataSave::shareOnlineDataSave(); }

// accessId, timestamp, enterpriseId and the sign over timestamp.
Json signedFields(const std::string& timestamp) {
  // The signed string and the timestamp member have to be the same text, so callers read the clock
  // once and pass the string in rather than letting this function read it.
  return Json{{"accessId", store().getAccessId()},
              {"timestamp", timestamp},
              {"enterpriseId", store().getEnterpriseId()},
              {"sign", OnlineSignedUrl::sign(timestamp)}};
}

// The signed fields plus the persisted visitor id (the common frame of most operations).
Json visitorFields(const std::string& timestamp) {
  Json params = signedFields(timestamp);
  // Comes from the store, so the visitor must have been saved by getUserInfoWithUserId first. The
  // unread count uses signedFields directly because its visitor id is an argument.
  params["visitorId"] = store().getVisitorId();
  return params;
}

// The status member is the number 200.
bool isStatus200(const Json& reply) {
  // Guards the find below: a reply that is null, an array or plain text counts as not successful.
  // Comparing as double lets both 200 and 200.0 pass, while the text "200" fails.
  if (!reply.is_object()) return false;
  auto status = reply.find("status");
  return status != reply.end() && status->is_number() && status->get<double>() == 200.0;
}

// status is the number 200 (not the text "200") and result is present (null counts).
bool envelopeSucceeded(const Json& reply) {
  // Callers use reply.at("result") right after a true answer, which would throw if the member were
  // absent. The value itself may still be null or of another type, so its shape has to be checked
  // separately.
  if (!reply.is_object() || !reply.contains("result")) return false;
  return isStatus200(reply);
}

// The reply's text message when the body carried one, else the platform's description.
std::string failureText(const KoxBaseRequest& request) {
  // Used on the failure path of the request, where a body may or may not have arrived. A message
  // that is present but not text is ignored and the error description is used instead.
  const Json& reply = request.responseJSONObject();
  if (reply.is_object()) {
    auto message = reply.find("message");
    if (message != reply.end() && message->is_string()) return message->get<std::string>();
  }
  return request.errorDescription();
}

// Logs status and message only; the result member, which for the token request carries the access
// token, stays out of the log line.
void logReply(const KoxBaseRequest& request, std::string_view path) {
  const Json& reply = request.responseJSONObject();
  KOX_DEBUG(path, " status=", textMember(reply, "status"),
            " message=", textMember(reply, "message"));
}

// The request's path for log lines: its own path without the signed query.
std::string requestLabel(const KoxBaseRequest& request) {
  const std::string url = request.requestUrl();
  // Without a '?' find returns npos and substr keeps the whole string. For example "/a/b?sign=x"
  // becomes "/a/b".
  return url.substr(0, url.find('?'));
}

// Starts request against onlineUrl; an empty onlineUrl fails without sending anything, so
// the sign never reaches another host.
void start(const std::shared_ptr<KoxBaseRequest>& request, ReplyBlock onReply, FailBlock onFail) {
  // Taken before the request is started and captured by value, so both completion blocks can name
  // the request in the log.
  const std::string path = requestLabel(*request);
  // Read for each request, so a changed address applies from the next call on, not to requests
  // already started.
  const std::string onlineUrl = store().getOnlineUrl();
  if (platform::loose::isBlank(onlineUrl)) {
    // Posted instead of called directly, so the caller's error block runs after start has
    // returned, as it would for a request that fails later. Callers can therefore rely on their
    // own setup being finished by then.
    platform::postToMain([onFail = std::move(onFail)] {
      if (onFail) onFail(kNoOnlineUrlText);
    });
    return;
  }
  request->setCustomBaseUrl(onlineUrl);
  // Success here only means that the request completed; the service may still have refused the
  // operation, which is for onReply to find out from the body. Either block may be empty.
  request->startWithCompletionBlockWithSuccess(
      [path, onReply](const KoxBaseRequest& done) {
        logReply(done, path);
        if (onReply) onReply(done.responseJSONObject());
      },
      [path, onFail](const KoxBaseRequest& done) {
        logReply(done, path);
        if (onFail) onFail(failureText(done));
      });
}

// Adapts an error callback that takes a code and a text to the text-only FailBlock that start
// expects, adding the fixed code 4003.
FailBlock failWith(const OnlineRequestManager::ErrorBlock& error) {
  return [error](const std::string& text) {
    if (error) error(OnlineRequestManager::kErrorCode, text);
  };
}

// Common frame: on the common success test run onSuccess(result), else error(description).
ReplyBlock envelope(std::function<void(const Json& result)> onSuccess,
                    OnlineRequestManager::ErrorBlock error) {
  // The result passed on is a reference into the reply, so a callback that needs it later has to
  // copy it. A refused reply reports its description member, whereas a failed request reports
  // message through failureText.
  return [onSuccess = std::move(onSuccess), error = std::move(error)](const Json& reply) {
    if (envelopeSucceeded(reply)) {
      if (onSuccess) onSuccess(reply.at("result"));
    } else if (error) {
      error(OnlineRequestManager::kErrorCode, textMember(reply, "description"));
    }
  };
}

// Feeds one error callback from both failure routes: a reply that fails the envelope check and a
// request that did not complete. Exactly one of the two blocks handed to start deals with each
// outcome.
void startEnvelope(const std::shared_ptr<KoxBaseRequest>& request,
                   std::function<void(const Json& result)> onSuccess,
                   const OnlineRequestManager::ErrorBlock& error) {
  start(request, envelope(std::move(onSuccess), error), failWith(error));
}

// Text form of the numeric clock that the unread count signs with. The read receipt signs the same
// clock, while the other operations sign getNowTimestampWithSec, so the two are not
// interchangeable here.
std::string millisecondsText() { return std::to_string(KoxLibUtils::getNowTimestamp()); }

}  // namespace

// Created on first use; C++ guarantees that a function-local static is initialised once. The reply
// blocks capture this, which relies on the single instance living until the process exits.
OnlineRequestManager& OnlineRequestManager::sharedCustomerManager() {
  static OnlineRequestManager manager;
  return manager;
}

void OnlineRequestManager::setMessagingForTesting(Messaging messaging) {
  messaging_ = std::move(messaging);
}

// Returns a copy in which each empty member is filled with the real client's call, so a test may
// replace only ping and keep the real connect, or the reverse. It is evaluated at the moment of
// use, so a replacement made while the token request is running still applies to the connect that
// follows.
OnlineRequestManager::Messaging OnlineRequestManager::messaging() const {
  Messaging out = messaging_;
  if (!out.connect) {
    out.connect = [](const KoxConnectOption& option, std::function<void()> success,
                     ErrorBlock error, std::function<void()> tokenIncorrect) {
      KoxClient::sharedKoxClient().connect(option, std::move(success), std::move(error),
                                           std::move(tokenIncorrect));
    };
  }
  if (!out.ping) out.ping = [] { KoxClient::sharedKoxClient().sendMQTTMessagePing(); };
  return out;
}

// Runs as a chain of callbacks: token reply, then settings reply, then connect. A refused or
// failed token request ends the chain with error, while a settings failure does not. After that,
// the result of connect reaches the caller through the same three callbacks.
void OnlineRequestManager::getUserInfoWithUserId(const std::string& userId,
                                                 const std::string& nickname,
                                                 const std::string& phoneNum,
                                                 const std::string& headerUrl,
                                                 SuccessBlock connectSuccess, ErrorBlock error,
                                                 SuccessBlock tokenIncorrect) {
  OVRA_CHECK_MAIN_QUEUE();
  if (platform::loose::isBlank(userId)) {
    platform::postToMain([error] {
      if (error) error(kErrorCode, kNoVisitorIdText);
    });
    return;
  }
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  Json params = signedFields(timestamp);
  // Taken from the argument because the store still holds the previous visitor at this point.
  params["visitorId"] = userId;
  KOX_DEBUG("获取token的用户ID：", userId);
  // Saved before the request starts, since getAppSettings later reads the visitor id and name from
  // the store. The values stay saved even if the token request fails.
  store().saveVisitorId(userId);
  store().saveVisitorName(nickname);
  store().saveVisitorHeaderUrl(headerUrl);
  store().saveVisitorPhoneNum(phoneNum);

  auto onReply = [this, connectSuccess, error, tokenIncorrect](const Json& reply) {
    if (!envelopeSucceeded(reply)) {
      if (error) error(kErrorCode, textMember(reply, "message"));
      return;
    }
    auto token = OnlineTokenModel::initWithCoder(reply.at("result"));
    // Both ids are stored before the settings are fetched and the client connects, so they are
    // already in place when connectSuccess runs.
    store().saveEndpointId(token->endpointId);
    store().saveAppId(token->appId);
    KoxConnectOption option(token->appId, token->userId, token->accessToken);
    // Shared by both outcomes of the settings request below, so the client connects exactly once
    // whichever one occurs. The option is captured by value because the token object is gone by
    // then.
    auto connect = [this, option, connectSuccess, error, tokenIncorrect] {
      messaging().connect(option, connectSuccess, error, tokenIncorrect);
    };
    // getAppSettings checks for the main queue, so this reply block has to run there too.
    getAppSettings(
        [connect] {
          KOX_DEBUG("获取配置信息 成功");
          connect();
        },
        [connect](std::int64_t code, const std::string& text) {
          KOX_DEBUG("获取配置信息 失败 code= ", code, " ", text, " ");
          connect();
        });
  };
  start(std::make_shared<OnlineGetTokenRequest>(std::move(params)), std::move(onReply),
        failWith(error));
}

void OnlineRequestManager::getAppSettings(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  Json params = visitorFields(timestamp);
  params["visitorName"] = store().getVisitorName();
  auto onReply = [success, error](const Json& reply) {
    // Unlike the common envelope, this tests for the message "OK" and does not look at status. A
    // reply with status 200 but another message is therefore reported as an error.
    const bool ok = reply.is_object() && reply.contains("result") && reply.contains("message") &&
                    reply.at("message") == "OK";
    if (!ok) {
      if (error) error(kErrorCode, textMember(reply, "description"));
      return;
    }
    // Stored before applyAppSettingFileSize, which gets no argument and so depends on what has
    // been saved. If the result can't be turned into text, an empty string replaces the earlier
    // settings.
    store().saveAppSetting(KoxLibUtils::DataTOjsonString(reply.at("result")).value_or(""));
    OnlineInitOption::applyAppSettingFileSize();
    if (success) success();
  };
  start(std::make_shared<OnlineGetAppSettingRequest>(std::move(params)), std::move(onReply),
        failWith(error));
}

std::string OnlineRequestManager::deviceModelForMachine(std::string_view machine) {
  // The size is written out and must follow the number of rows: too many rows do not compile, and
  // too few leave empty pairs at the end. Identifiers are unique, though several may share one
  // name.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 79> kModels{{
      {"iPhone3,1", "iPhone 4"},
      {"iPhone3,2", "iPhone 4"},
      {"iPhone3,3", "iPhone 4"},
      {"iPhone4,1", "iPhone 4S"},
      {"iPhone5,1", "iPhone 5"},
      {"iPhone5,2", "iPhone 5 (GSM+CDMA)"},
      {"iPhone5,3", "iPhone 5c (GSM)"},
      {"iPhone5,4", "iPhone 5c (GSM+CDMA)"},
      {"iPhone6,1", "iPhone 5s (GSM)"},
      {"iPhone6,2", "iPhone 5s (GSM+CDMA)"},
      {"iPhone7,1", "iPhone 6 Plus"},
      {"iPhone7,2", "iPhone 6"},
      {"iPhone8,1", "iPhone 6s"},
      {"iPhone8,2", "iPhone 6s Plus"},
      {"iPhone8,4", "iPhone SE"},
      {"iPhone9,1", "iPhone 7"},
      {"iPhone9,3", "iPhone 7"},
      {"iPhone9,2", "iPhone 7 Plus"},
      {"iPhone9,4", "iPhone 7 Plus"},
      {"iPhone10,1", "iPhone_8"},
      {"iPhone10,4", "iPhone_8"},
      {"iPhone10,2", "iPhone_8_Plus"},
      {"iPhone10,5", "iPhone_8_Plus"},
      {"iPhone10,3", "iPhone X"},
      {"iPhone10,6", "iPhone X"},
      {"iPhone11,8", "iPhone XR"},
      {"iPhone11,2", "iPhone XS"},
      {"iPhone11,4", "iPhone XS Max"},
      {"iPhone11,6", "iPhone XS Max"},
      {"iPhone12,1", "iPhone 11"},
      {"iPhone12,3", "iPhone 11 Pro"},
      {"iPhone12,5", "iPhone 11 Pro Max"},
      {"iPhone12,8", "iPhone SE2"},
      {"iPhone13,1", "iPhone 12 mini"},
      {"iPhone13,2", "iPhone 12"},
      {"iPhone13,3", "iPhone 12 Pro"},
      {"iPhone13,4", "iPhone 12 Pro Max"},
      {"iPod1,1", "iPod Touch 1G"},
      {"iPod2,1", "iPod Touch 2G"},
      {"iPod3,1", "iPod Touch 3G"},
      {"iPod4,1", "iPod Touch 4G"},
      {"iPod5,1", "iPod Touch (5 Gen)"},
      {"iPad1,1", "iPad"},
      {"iPad1,2", "iPad 3G"},
      {"iPad2,1", "iPad 2 (WiFi)"},
      {"iPad2,2", "iPad 2"},
      {"iPad2,4", "iPad 2"},
      {"iPad2,3", "iPad 2 (CDMA)"},
      {"iPad2,5", "iPad Mini (WiFi)"},
      {"iPad2,6", "iPad Mini"},
      {"iPad2,7", "iPad Mini (GSM+CDMA)"},
      {"iPad3,1", "iPad 3 (WiFi)"},
      {"iPad3,2", "iPad 3 (GSM+CDMA)"},
      {"iPad3,3", "iPad 3"},
      {"iPad3,4", "iPad 4 (WiFi)"},
      {"iPad3,5", "iPad 4"},
      {"iPad3,6", "iPad 4 (GSM+CDMA)"},
      {"iPad4,1", "iPad Air (WiFi)"},
      {"iPad4,2", "iPad Air (Cellular)"},
      {"iPad4,4", "iPad Mini 2 (WiFi)"},
      {"iPad4,5", "iPad Mini 2 (Cellular)"},
      {"iPad4,6", "iPad Mini 2"},
      {"iPad4,7", "iPad Mini 3"},
      {"iPad4,8", "iPad Mini 3"},
      {"iPad4,9", "iPad Mini 3"},
      {"iPad5,1", "iPad Mini 4 (WiFi)"},
      {"iPad5,2", "iPad Mini 4 (LTE)"},
      {"iPad5,3", "iPad Air 2"},
      {"iPad5,4", "iPad Air 2"},
      {"iPad6,3", "iPad Pro 9.7"},
      {"iPad6,4", "iPad Pro 9.7"},
      {"iPad6,7", "iPad Pro 12.9"},
      {"iPad6,8", "iPad Pro 12.9"},
      {"AppleTV2,1", "Apple TV 2"},
      {"AppleTV3,1", "Apple TV 3"},
      {"AppleTV3,2", "Apple TV 3"},
      {"AppleTV5,3", "Apple TV 4"},
      {"i386", "Simulator"},
      {"x86_64", "Simulator"},
  }};
  // Matches the whole identifier, not a prefix: "iPhone13,2" gives "iPhone 12", while "iPhone99,1"
  // has no row and comes back unchanged. A linear scan is enough for a table this small.
  for (const auto& [id, name] : kModels) {
    if (id == machine) return std::string(name);
  }
  return std::string(machine);
}

std::string OnlineRequestManager::getCurrentDeviceModel() const {
  struct utsname info {};
  // uname returns non-zero on failure, in which case the model is an empty string and the caller
  // sends it like that.
  if (uname(&info) != 0) return {};
  return deviceModelForMachine(info.machine);
}

void OnlineRequestManager::visitorReadyWithDict(
    const Json& dict, std::function<void(std::shared_ptr<OvraSessionInfoModel>)> success,
    ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string visitorId = store().getVisitorId();
  // Stops before the ping and the request when no visitor has been saved. The error is posted, so
  // it arrives after this method has returned.
  if (platform::loose::isBlank(visitorId)) {
    platform::postToMain([error] {
      if (error) error(kErrorCode, kNoVisitorIdText);
    });
    return;
  }
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  // The caller's entries come first and the assignments below overwrite entries with the same
  // keys, so the device and phone values win. Anything other than an object is dropped, as keys
  // can't be set on an array or text.
  Json extra = dict.is_object() ? dict : Json::object();
  extra["phoneNumber"] = store().getVisitorPhoneNum();
  extra["手机系统版本"] = KoxLibUtils::getOSVersion();
  extra["手机型号"] = getCurrentDeviceModel();
  extra["手机类型"] = "苹果";
  extra["SDK版本"] = KoxLibUtils::kFixedSDKVersion;
  Json body = visitorFields(timestamp);
  body["visitorName"] = store().getVisitorName();
  body["tel"] = store().getVisitorPhoneNum();
  body["headerUrl"] = store().getVisitorHeaderUrl();
  body["visitorExtraInfo"] = std::move(extra);
  body["replyWelcome"] = "asdfasdf";

  // Sent before the HTTP request and not waited for; the request goes out whatever becomes of the
  // ping.
  messaging().ping();
  auto onReply = [this, success, error](const Json& reply) {
    const std::string description = textMember(reply, "description");
    if (!envelopeSucceeded(reply)) {
      if (error) error(kErrorCode, description);
      return;
    }
    const Json& result = reply.at("result");
    const std::string mainUniqueId = textMember(result, "mainUniqueId");
    // A reply can pass the envelope check and still carry no session id. Treating that as an error
    // keeps an empty id from being stored and from having a read receipt sent for it.
    if (mainUniqueId.empty()) {
      // Without a session the visitor gets the service's reason when it gave one.
      if (error) error(kErrorCode, description.empty() ? kNoSessionText : description);
      return;
    }
    // Runs before the id is saved, so a success block that reads the store still sees the previous
    // session. It should take the id from the model it receives.
    if (success) success(OvraSessionInfoModel::modelWithResult(result));
    store().saveMainUniqueId(mainUniqueId);
    store().saveMainUniqueIdRunningStatus(mainUniqueId, "StartStatus");
    sessionInfoReadWithMainUniqueId(mainUniqueId);
  };
  start(std::make_shared<OnlineVisitorReadyRequest>(std::move(body)), std::move(onReply),
        failWith(error));
}

void OnlineRequestManager::getChatRecordListLastTime(
    const std::string& lastTime, const std::string& limit,
    std::function<void(std::vector<std::shared_ptr<OnlineChatRecordModel>>)> success,
    ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  params["lastTime"] = lastTime;
  params["limit"] = limit;
  auto onSuccess = [success, error](const Json& result) {
    // The envelope check lets a null result through, so the shape is tested here. An empty array
    // is a valid answer and gives an empty list; null or an object gives the error.
    if (!result.is_array()) {
      if (error) error(kErrorCode, kBadShapeText);
      return;
    }
    if (success) success(OnlineChatRecordModel::modelsWithArray(result));
  };
  startEnvelope(std::make_shared<OnlineGetChatListRequest>(std::move(params)), std::move(onSuccess),
                error);
}

void OnlineRequestManager::getClientInfoWithSender(
    const std::string& sender, const std::string& senderType,
    std::function<void(std::shared_ptr<OnlineClientInfoModel>)> success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  params["sender"] = sender;
  params["senderType"] = senderType;
  auto onSuccess = [success](const Json& result) {
    if (!success) return;
    // A result that isn't an object, such as null, is still reported as success, but with a null
    // pointer. The callback has to test the pointer before using it.
    success(result.is_object() ? OnlineClientInfoModel::initWithCoder(result) : nullptr);
  };
  startEnvelope(std::make_shared<OnlineGetServiceInfoRequest>(std::move(params)),
                std::move(onSuccess), error);
}

void OnlineRequestManager::getInvestigationStateWithMainUniqueId(
    const std::string& mainUniqueId, const std::string& uniqueId,
    std::function<void(std::shared_ptr<OnlineChatRecordModel>)> success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  params["mainUniqueId"] = mainUniqueId;
  params["uniqueId"] = uniqueId;
  auto onSuccess = [success](const Json& result) {
    if (!success) return;
    // Same rule as for the agent info: success may receive nullptr when the service has no object
    // to return.
    success(result.is_object() ? OnlineChatRecordModel::initWithCoder(result) : nullptr);
  };
  startEnvelope(std::make_shared<OnlineGetInvestigationStateRequest>(std::move(params)),
                std::move(onSuccess), error);
}

void OnlineRequestManager::sendImgMessageWithImageData(
    const std::string& imageData, std::function<void(const Json& result)> success,
    ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  // The image bytes travel beside the signed fields, not inside the JSON. The success block
  // receives the raw result, which may be null. The other uploads work the same way and add a
  // fileType.
  startEnvelope(std::make_shared<OnlineSendImageRequest>(std::move(params), imageData),
                std::move(success), error);
}

void OnlineRequestManager::sendVoiceMessageWithVoiceData(
    const std::string& voiceData, std::function<void(const Json& result)> success,
    const ErrorBlock& error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  // Fixed, whatever the bytes contain, so the caller must supply data in this format. The video
  // upload does the same with "mp4".
  params["fileType"] = "wav";
  startEnvelope(std::make_shared<OnlineSendVoiceRequest>(std::move(params), voiceData),
                std::move(success), error);
}

void OnlineRequestManager::sendVideoMessageWithVideoData(
    const std::string& videoData, std::function<void(const Json& result)> success,
    const ErrorBlock& error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  params["fileType"] = "mp4";
  startEnvelope(std::make_shared<OnlineSendVideoRequest>(std::move(params), videoData),
                std::move(success), error);
}

void OnlineRequestManager::sendFileMessageWithFileData(
    const std::string& fileData, const std::string& fileType,
    std::function<void(const Json& result)> success, const ErrorBlock& error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  // Passed on exactly as the caller gave it; nothing here derives it from the data or checks it.
  params["fileType"] = fileType;
  startEnvelope(std::make_shared<OnlineSendFileRequest>(std::move(params), fileData),
                std::move(success), error);
}

void OnlineRequestManager::getInvestigationUrlSuccess(
    std::function<void(const std::string& url)> success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  // Read from the store, so it names the session last opened by visitorReadyWithDict.
  params["mainUniqueId"] = store().getMainUniqueId();
  auto onSuccess = [success](const Json& result) {
    if (success) success(textMember(result, "investigationUrl"));
  };
  startEnvelope(std::make_shared<OnlineGetInvestigationUrlRequest>(std::move(params)),
                std::move(onSuccess), error);
}

void OnlineRequestManager::getInvestigationInfoSuccess(SuccessBlock success, ErrorBlock error) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  Json params = visitorFields(timestamp);
  // Reuses the signed timestamp instead of reading the clock again, so startTime and timestamp are
  // equal in the request.
  params["startTime"] = timestamp;
  auto onSuccess = [success](const Json& result) {
    // The shared model is updated before success runs. That block takes no argument, so the caller
    // reads the answer from the model.
    OvraGetInvestigationInfoModel::updateWithResult(result);
    if (success) success();
  };
  startEnvelope(std::make_shared<OnlineGetInvestigationInfoRequest>(std::move(params)),
                std::move(onSuccess), error);
}

void OnlineRequestManager::submitInvestigationUniqueId(const std::string& uniqueId,
                                                       const Json& options, SuccessBlock success,
                                                       ErrorBlock error,
                                                       const std::string& mainUniqueId) {
  OVRA_CHECK_MAIN_QUEUE();
  Json params = visitorFields(KoxLibUtils::getNowTimestampWithSec());
  // An explicit id lets a survey from an earlier session be filed correctly even after a newer
  // session has replaced the saved one.
  params["mainUniqueId"] = mainUniqueId.empty() ? store().getMainUniqueId() : mainUniqueId;
  params["uniqueId"] = uniqueId;
  params["options"] = options;
  params["remark"] = "";
  auto onReply = [success, error](const Json& reply) {
    if (!envelopeSucceeded(reply)) {
      if (error) error(kErrorCode, kSubmitFailedText);
      return;
    }
    const Json& result = reply.at("result");
    // Second check inside a successful envelope: the answer counts as accepted only if result.code
    // is the number 0. For example, status 200 with result {"code":1,"msg":"closed"} ends in error
    // with the text "closed".
    const bool accepted = result.is_object() && result.contains("code") &&
                          result.at("code").is_number() && result.at("code").get<double>() == 0.0;
    if (accepted) {
      if (success) success();
    } else if (error) {
      error(kErrorCode, textMember(result, "msg"));
    }
  };
  start(std::make_shared<OnlineSubmitInvestigationRequest>(std::move(params)), std::move(onReply),
        failWith(error));
}

std::string OnlineRequestManager::unreadSummaryText(const Json& result, std::int64_t count) {
  // No summary without unread messages: a count of 0 or less gives an empty string even if
  // lastMessage is present.
  if (count < 1 || !result.is_object()) return {};
  auto last = result.find("lastMessage");
  if (last == result.end() || !last->is_object() || !last->contains("content")) return {};
  const Json& content = last->at("content");
  // The content may arrive as JSON text or as a nested JSON value. Writing the latter out as text
  // lets one parse below serve both forms.
  const std::string contentText =
      content.is_string() ? content.get<std::string>() : platform::dumpJson(content);
  const auto parsed = platform::parseJsonOptional(contentText);
  // Type 0 stands for content that doesn't parse, isn't an object or has no type, and falls
  // through to the default text. With content {"type":1,"text":"hi"} and a count of 2 the summary
  // is "hi".
  const int type = parsed && parsed->is_object() && parsed->contains("type")
                       ? platform::loose::intOf(parsed->at("type"))
                       : 0;
  switch (type) {
    case 1:
      // Dereferencing parsed is valid here because a type of 1 can only come from a successfully
      // parsed object.
      return textMember(*parsed, "text");
    case 2:
      return "【图片】";
    case 3:
      return "【文件】";
    case 4:
      return "【视频消息】";
    case 5:
      return "【机器人富文本】";
    case 7:
      return "【语音】";
    case 10:
      return "【卡片】";
    default:
      return "【未知消息】";
  }
}

void OnlineRequestManager::sessionInfoUnreadCountCurrentVisitorId(
    const std::string& visitorId, const std::string& mainUniqueId,
    std::function<void(const std::string& text, std::int64_t count)> withSuccess,
    std::function<void(const std::string& text)> withError) {
  OVRA_CHECK_MAIN_QUEUE();
  const std::string timestamp = millisecondsText();
  Json params = signedFields(timestamp);
  // Sent even when empty, as the service expects the member; only the session id is optional.
  params["visitorId"] = visitorId;
  if (!mainUniqueId.empty()) params["mainUniqueId"] = mainUniqueId;
  auto onReply = [withSuccess, withError](const Json& reply) {
    if (!envelopeSucceeded(reply)) {
      const std::string description = textMember(reply, "description");
      if (withError) withError(description.empty() ? kUnreadFailedText : description);
      return;
    }
    const Json& result = reply.at("result");
    // A missing unreadCount counts as 0, so success is called with an empty text and 0 rather than
    // an error.
    const std::int64_t count = result.is_object() && result.contains("unreadCount")
                                   ? platform::loose::integerOf(result.at("unreadCount"))
                                   : 0;
    KOX_DEBUG("未读数结果：", count);
    if (withSuccess) withSuccess(unreadSummaryText(result, count), count);
  };
  // sendReadReceipt uses the same request class with 0 as the second argument; keep the two values
  // apart when changing either call.
  auto request = std::make_shared<KoxSessionInfoReadRequest>(std::move(params), 1);
  // The label is taken now because the fail block receives only a text, not the request.
  auto onFail = [withError, label = requestLabel(*request)](const std::string& text) {
    KOX_DEBUG("获取未读数：", label);
    if (withError) withError(text);
  };
  start(request, std::move(onReply), std::move(onFail));
}

void OnlineRequestManager::sessionInfoReadWithMainUniqueId(const std::string& mainUniqueId) {
  OVRA_CHECK_MAIN_QUEUE();
  // Nothing is sent directly from here. The coalescer gets the time of asking and calls
  // sendReadReceipt when the session's turn comes, which may be later.
  readReceipts_.request(mainUniqueId, KoxLibUtils::getNowTimestamp());
}

void OnlineRequestManager::sendReadReceipt(const std::string& mainUniqueId, std::int64_t readTime,
                                           std::function<void()> done) {
  // The clock is read once into sentAt, so that the signed timestamp and the lower bound for
  // readTime come from the same reading.
  const std::int64_t sentAt = KoxLibUtils::getNowTimestamp();
  Json params = signedFields(std::to_string(sentAt));
  // Read after the timestamp, also for a receipt that waited for the one in flight (asked for
  // earlier); never below the latest time it was asked for.
  params["readTime"] = std::max({readTime, sentAt, KoxLibUtils::getNowTimestamp()});
  if (!mainUniqueId.empty()) params["mainUniqueId"] = mainUniqueId;
  auto onReply = [done](const Json& reply) {
    // Only status is checked, as a receipt needs no result. Any other status is not retried here
    // and still ends the receipt.
    if (isStatus200(reply)) {
      KOX_DEBUG("发送已读请求成功");
    }
    // done must run on every outcome, here and in onFail, because the coalescer holds back further
    // receipts for this session until it does. An empty service address is covered too, since
    // start then calls onFail.
    done();
  };
  auto request = std::make_shared<KoxSessionInfoReadRequest>(std::move(params), 0);
  auto onFail = [done, label = requestLabel(*request)](const std::string& text) {
    KOX_DEBUG("发送已读：", label, ",   错误信息：", text);
    done();
  };
  start(request, std::move(onReply), std::move(onFail));
}

}  // namespace ovra
