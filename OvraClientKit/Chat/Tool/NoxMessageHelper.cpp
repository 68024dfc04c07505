/*
 * Builds the row objects the chat screen shows and holds small helpers for times, durations, file
 * kinds and picture rectangles. Three factory methods follow one path: fill a message record, link
 * it into a row model, then hand the model to frameWith, which sets the width first and the model
 * second. Record and model therefore have to be complete before frameWith is called. The helpers
 * keep no changing state between calls; each works from its arguments and from what the platform
 * reports, such as the clock, the time zone or the key window.
 */
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Loose.h"
#include "platform/media/video/MediaAsset.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

using platform::Json;

bool is(std::string_view a, std::string_view b) { return a == b; }

// Chooses the line shown for a recalled message. revokeContent is written only in the branch that
// offers editing again, so the caller's value stays as it was in the others.
std::string recallText(const NoxMessageHelper::FrameArgs& args,
                       std::optional<std::string>& revokeContent) {
  // The service's withdrawal of a message is always the other side's.
  if (!args.isSender || args.originalType == "WithdrawMessage") return "对方撤回了一条消息";
  // The pointer is null unless content holds a string, so a recalled row with other content never
  // offers editing.
  const auto* text = args.content.get<std::string>();
  // Callers pass the plain literal "text" for several row kinds, hence the check against both
  // spellings.
  const bool wasText = args.originalType == "text" || args.originalType == TypeText;
  // sendTime is in milliseconds, the window in seconds: a message sent 3,600,000 ms ago gives
  // 3600, well inside 86400. The comparison is strict, so at exactly 86400 seconds the offer is
  // gone.
  const double elapsed = (static_cast<double>(platform::nowMillis()) - args.sendTime) / 1000.0;
  if (wasText && text && !text->empty() && elapsed < NoxMessageHelper::kRecallEditWindowSeconds) {
    revokeContent = *text;
    return "你撤回了一条消息 重新编辑";
  }
  return "你撤回了一条消息";
}

// Walks from the whole message JSON to content and then to thumbnailImageURL. Each step checks
// presence and type, and a failed one gives nullopt, which leaves the row without a thumbnail
// address.
std::optional<std::string> thumbFrom(const std::optional<std::string>& full) {
  if (!full) return std::nullopt;
  auto json = kitUtils::dictionaryWithJsonString(*full);
  if (!json || !json->is_object()) return std::nullopt;
  auto content = json->find("content");
  if (content == json->end() || !content->is_object()) return std::nullopt;
  auto thumb = content->find("thumbnailImageURL");
  if (thumb == content->end() || !thumb->is_string()) return std::nullopt;
  return thumb->get<std::string>();
}

// Reads title and card count from content given either as Json or as JSON text. The fields are
// reset first, so unreadable content leaves an empty title and 0. For
// {"text":"Hi","cards":[{},{},{}]} the title becomes "Hi" and the count 3.
void fillRobotList(KoxMessageModel& model, const platform::Any& content) {
  model.combinationTitle.clear();
  model.combinationSubTitle.clear();
  model.combinationNum = 0;
  std::optional<Json> json;
  if (const auto* j = content.get<Json>()) json = *j;
  if (const auto* text = content.get<std::string>()) json = platform::parseJsonOptional(*text);
  if (!json || !json->is_object()) return;
  auto text = json->find("text");
  if (text != json->end() && text->is_string() &&
      !kitUtils::isBlankString(text->get<std::string>())) {
    model.combinationTitle = text->get<std::string>();
  }
  auto cards = json->find("cards");
  if (cards != json->end() && cards->is_array()) {
    model.combinationNum = static_cast<std::int32_t>(cards->size());
  }
}

// Converting a non-finite or out-of-range double to an integer is undefined in C++, so those cases
// are handled before the cast: NaN gives 0, 3e9 gives 2147483647, and 84.375 simply loses its
// fraction and gives 84.
std::int32_t truncated(double value) {
  if (!std::isfinite(value)) return 0;
  return static_cast<std::int32_t>(std::trunc(std::clamp(value, -2147483648.0, 2147483647.0)));
}

// Last step of every factory method here. It takes over the model, so nothing may be set through
// the caller's moved pointer afterwards.
std::shared_ptr<KoxMessageFrame> frameWith(std::shared_ptr<KoxMessageModel> model,
                                           double layoutWidth = 0) {
  auto frame = std::make_shared<KoxMessageFrame>();
  // Without a model this only sets the width, so the row is laid out once, for that width.
  frame->layoutForWidth(layoutWidth);
  frame->setModel(std::move(model));
  frame->tabBarSelect.clear();
  return frame;
}

}  // namespace

// Copies the plain arguments first, then lets the row type decide what the record's content
// becomes: a fixed preview, a derived text or the content as given. originalType matters only for
// recalled rows.
std::shared_ptr<KoxMessageFrame> NoxMessageHelper::createMessageFrame(const FrameArgs& args) {
  auto record = std::make_shared<KoxNoxMessage>();
  record->to = args.to;
  record->from = args.from;
  record->fileKey = args.fileKey;
  record->messageId = args.msgId;
  record->voiceDuration = args.voiceDuration;
  record->msgDate = kit::dateFromMillis(static_cast<std::int64_t>(args.sendTime));
  record->showTime = args.showTime;
  record->status = args.status;
  record->extra = args.extra;
  record->contentCut = args.contentCut;

  auto model = std::make_shared<KoxMessageModel>();
  const std::string type = cellTypeWithMessageType(args.type);
  record->type = type;

  // For both card kinds the content slot holds just the preview text, and the card itself goes to
  // extra. This replaces the args.extra copied above.
  if (is(type, TypeCommodityCard)) {
    record->content = std::string("[商品卡片]");
    record->extra = args.content;
  } else if (is(type, TypeCommodityCardDetails)) {
    record->content = std::string("[商品卡片详情]");
    record->extra = args.content;
  } else if (is(type, TypePic)) {
    record->content = std::string("[图片]");
    model->thumbURL = thumbFrom(args.fullJSONString);
  } else if (is(type, TypeVoice)) {
    record->content = std::string("[语音]");
  } else if (is(type, TypeVideo)) {
    record->content = std::string("[视频]");
  } else if (is(type, TypeRevoke)) {
    // Besides the line to show, this may fill the record's revokeContent with the text to edit
    // again.
    record->content = recallText(args, record->revokeContent);
  } else if (is(type, TypeUnsupport)) {
    record->content = std::string("[未知的消息类型]");
  } else if (is(type, TypeRobotCombinationList)) {
    // The raw content is kept on the record, while the title and card count go to the model.
    record->content = args.content;
    fillRobotList(*model, args.content);
  } else {
    // Text and the kinds not named above keep their content unchanged.
    record->content = args.content;
  }

  record->contentSrc = args.auditExtra;
  record->bigImageFileId = args.bigImgFileId;
  model->isSender = args.isSender;
  model->mediaPath = args.path;
  model->urlPath = args.urlPath;

  // The state is worked out from isSender as the caller gave it. Only afterwards does the next
  // step move a receivedSenderByYourself row to the sender's side; swapping the two would feed the
  // tracker a different value.
  record->deliveryState =
      KoxSendStateTracker::initialState(args.isSender, args.receivedSenderByYourself, type);
  if (args.receivedSenderByYourself) model->isSender = true;

  model->message = record;
  model->picWidth = truncated(args.picSize.width());
  model->picHeight = truncated(args.picSize.height());
  model->picType = args.picType;
  return frameWith(std::move(model), args.layoutWidth);
}

NoxMessageHelper::FrameArgs NoxMessageHelper::visitorRowArgs(std::string_view type,
                                                             std::string originalType,
                                                             platform::Any content) {
  const auto& save = OnlineDataSave::shareOnlineDataSave();
  FrameArgs a;
  a.type = std::string(type);
  a.originalType = std::move(originalType);
  a.content = std::move(content);
  a.extra = std::string();
  a.auditExtra = std::string();
  a.from = save.getVisitorId();
  a.to = save.getEndpointId();
  // Integer division drops the milliseconds: 1700000000123 becomes 1700000000000.
  a.sendTime = static_cast<double>(platform::nowMillis() / 1000 * 1000);
  a.isSender = true;
  return a;
}

// Makes a received row that is already Sent, without asking the state tracker. The from argument
// is ignored, and the type is stored as given.
std::shared_ptr<KoxMessageFrame> NoxMessageHelper::createMessageMeReceiverFrame(
    std::string_view type, const platform::Any& content, std::string_view path,
    std::string_view /*from*/, std::string_view fileKey) {
  auto record = std::make_shared<KoxNoxMessage>();
  record->type = std::string(type);
  record->fileKey = std::string(fileKey);
  record->content = content;
  record->deliveryState = DeliveryState::Sent;
  auto model = std::make_shared<KoxMessageModel>();
  model->isSender = false;
  model->mediaPath = std::string(path);
  model->message = record;
  return frameWith(std::move(model));
}

// A shorter factory that sets no send time, message id or extras, so those fields keep the
// record's defaults. Types outside the list below get no content at all.
std::shared_ptr<KoxMessageFrame> NoxMessageHelper::createTimeMessageFrame(
    std::string_view type, const platform::Any& content, std::string_view path,
    std::string_view from, std::string_view to, std::string_view fileKey, bool isSender,
    bool receivedSenderByYourself) {
  auto record = std::make_shared<KoxNoxMessage>();
  record->to = std::string(to);
  record->from = std::string(from);
  record->fileKey = std::string(fileKey);
  record->type = std::string(type);
  if (is(type, TypeText) || is(type, TypeSystem)) {
    record->content = content;
  } else if (is(type, TypePic)) {
    record->content = std::string("[图片]");
  } else if (is(type, TypeVoice)) {
    record->content = std::string("[语音]");
  } else if (is(type, TypeVideo)) {
    record->content = std::string("[视频]");
  } else if (is(type, TypeFile)) {
    record->content = std::string("[文件]");
  } else if (is(type, TypeUnsupport)) {
    record->content = std::string("[未知的消息类型]");
  } else if (is(type, TypeRevoke)) {
    record->content = isSender ? std::string("你撤回了一条消息")
                               : "\"" + record->senderName.value_or("(null)") + "\"撤回了一条消息";
  }
  auto model = std::make_shared<KoxMessageModel>();
  model->isSender = isSender;
  // The tracker gets an empty type here, so the row kind plays no part in the state, unlike in
  // createMessageFrame.
  record->deliveryState = KoxSendStateTracker::initialState(isSender, receivedSenderByYourself, {});
  if (receivedSenderByYourself) model->isSender = true;
  model->mediaPath = std::string(path);
  model->message = record;
  return frameWith(std::move(model));
}

// The asset reports milliseconds, so 1500 becomes 1.5 seconds.
double NoxMessageHelper::getVoiceTimeLengthWithPath(std::string_view path) {
  if (path.empty()) return 0;
  return static_cast<double>(platform::media::MediaAsset::durationMs(std::string(path))) / 1000.0;
}

// Without a key window the result is the view's bounds in its own coordinates, not converted.
QRectF NoxMessageHelper::photoFramInWindow(const platform::View* view) {
  if (!view) return {};
  platform::Window* window = platform::Application::shared().keyWindow();
  if (!window) return view->bounds();
  return view->convertRectTo(view->bounds(), &window->rootView());
}

QRectF NoxMessageHelper::photoLargerInWindow(const platform::Button* button) {
  if (!button) return {};
  const platform::Image image = button->backgroundImageForState(button->state());
  const QSizeF screen = platform::ScreenProfile::main().size();
  // A picture without width has no aspect ratio to keep: leave it where the screen is.
  if (image.isNull() || image.size().width() <= 0) return {};
  // Height follows the picture's aspect ratio at full screen width. A 200 by 100 picture on a 400
  // by 800 screen gets 100 / 200 * 400 = 200, and y = (800 - 200) * 0.5 = 300. A picture taller
  // than the screen starts at 0 and runs past the bottom.
  const double h = image.size().height() / image.size().width() * screen.width();
  const double y = h < screen.height() ? (screen.height() - h) * 0.5 : 0;
  return QRectF(0, y, screen.width(), h);
}

std::int64_t NoxMessageHelper::currentMessageTime() { return platform::nowMillis(); }

// Formats in the system's time zone, so one instant can read differently on two devices.
std::string NoxMessageHelper::timeFormatWithDate(std::int64_t millis) {
  return platform::formatDate(millis / 1000 * 1000, "HH:mm", platform::systemTimeZoneId());
}

std::string NoxMessageHelper::timeFormatWithDate2(std::int64_t millis) {
  return platform::formatDate(millis / 1000 * 1000, "yy/MM/dd HH:mm", platform::systemTimeZoneId());
}

// Accepts the time as text, double or 64-bit integer. Another type leaves 0, which formats as the
// start of 1970.
std::string NoxMessageHelper::timeFormatWithDate3(const platform::Any& millis) {
  double value = 0;
  if (const auto* text = millis.get<std::string>()) {
    value = platform::loose::doubleValue(*text);
  } else if (const auto* number = millis.get<double>()) {
    value = *number;
  } else if (const auto* integer = millis.get<std::int64_t>()) {
    value = static_cast<double>(*integer);
  }
  // floor rounds down also before 1970, where a plain cast would round towards zero: -0.5 ms
  // becomes -1, not 0.
  const double seconds = value / 1000.0;
  return platform::formatDate(static_cast<std::int64_t>(std::floor(seconds * 1000.0)),
                              "yyyy-MM-dd HH:mm:ss", platform::systemTimeZoneId());
}

std::map<std::string, int> NoxMessageHelper::fileTypeDictionary() {
  std::map<std::string, int> table;
  static const std::vector<std::pair<int, std::vector<std::string>>> kinds = {
      {1, {"mp3", "amr", "wav", "aac", "wma", "ogg", "ape"}},
      {2, {"mp4", "mpe", "avi", "wmv", "rmvb", "mkv", "rm", "vob", "asf", "divx", "mpg", "mpeg"}},
      {3, {"html", "htm"}},
      {4, {"pdf"}},
      {5, {"doc", "docx"}},
      {6, {"xls", "xlsx"}},
      {7, {"ppt", "pptx"}},
      {8, {"png", "jpg", "jpeg", "gif", "bmp", "tiff", "svg"}},
  };
  // emplace keeps the first code if an extension is ever listed under two kinds.
  for (const auto& [code, extensions] : kinds) {
    for (const std::string& extension : extensions) table.emplace(extension, code);
  }
  return table;
}

// The lookup is exact: "mp3" gives 1, while "MP3" or ".mp3" gives nullopt. The table is built anew
// on each call.
std::optional<int> NoxMessageHelper::fileType(std::string_view extension) {
  const auto table = fileTypeDictionary();
  auto it = table.find(std::string(extension));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

std::string NoxMessageHelper::allocationImageName(std::int32_t code) {
  switch (code) {
    case 1:
      return "Filemp3";
    case 4:
      return "Fileppt";
    case 5:
      return "Filedoc";
    case 6:
      return "FileExcel";
    case 9:
      return "Filetxt";
    default:
      return "Fileunknown";
  }
}

platform::Image NoxMessageHelper::allocationImage(std::int32_t code) {
  return kitUtils::kitImage(allocationImageName(code));
}

// There is no hours part, so minutes keep growing: 3600 gives "60:00" and 6000 gives "100:00".
std::string NoxMessageHelper::timeDurationFormatter(std::uint64_t seconds) {
  const double minutes = std::trunc(static_cast<double>(seconds) / 60.0);
  const double rest = static_cast<double>(seconds) - minutes * 60;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02.0lf:%02.0lf", minutes, rest);
  return buf;
}

}  // namespace ovra
