/*
 * Turns the visitor's pictures, voices, videos and files into rows of the chat screen and sends
 * their bytes to the service. For the kinds that go through the upload manager, the media is read
 * and checked first, then visitorArgs and addRow make the row, and the upload starts last, so
 * unreadable or oversized media leaves no row behind. The outcome arrives in a callback that holds
 * the screen and the row, keeps a local copy where the kind has one, and marks the row sent or
 * failed. Animated pictures go out as a message through publishGif instead. resend starts again
 * from the path the row remembers, and sendMultiMediaImage shows a picture whose outcome is known
 * already.
 */
#include "OvraClientKit/Chat/ViewController/OvraChatMediaSender.h"

#include <QUrl>
#include <filesystem>
#include <functional>
#include <optional>
#include <system_error>
#include <utility>

#include "OvraClientKit/Base/OvraBaseTableView.h"
#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/KitFailureLog.h"
#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/ViewController/OvraChatScreenParts.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxMessagePushOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/foundation/DateFormat.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/Random.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

constexpr auto kUploadToastDuration = std::chrono::seconds(2);

// Payload size as the input area and the document picker measure it: bytes / 1000 / 1024,
// single precision.
float inputAreaMegabytes(std::uintmax_t bytes) {
  // The callers compare with >, so a payload exactly at the limit passes: 51,200,000 bytes give
  // 50.0, and under a limit of 20 the last size let through is 20,480,000 bytes.
  return static_cast<float>(bytes) / 1000.0f / 1024.0f;
}

void showUploadToast(const QString& text) { kit::toast::show(text, nullptr, kUploadToastDuration); }

OnlineMessageSendManager& uploads() {
  return OnlineMessageSendManager::sharedOnlineMessageSendManager();
}

// Drops the directory and the last extension: "/tmp/clip.mov" gives "clip", "a.tar.gz" gives
// "a.tar", and an empty path gives "", which callers test before they build a name from it.
std::string stem(const std::string& path) { return std::filesystem::path(path).stem().string(); }

// The file-card content of a sent file.
std::string fileCardJson(const std::string& mime, const std::string& name) {
  // A card that cannot be written as JSON becomes an empty content string, and the file is sent
  // all the same.
  return kitUtils::DataTOjsonString(
             platform::Json{{"fileTypeDesc", "文件"}, {"fileType", mime}, {"fileName", name}})
      .value_or(std::string());
}

// The local file a picked address names, or "" for anything that is not a local file.
std::string localPathOf(const std::string& url) {
  // An absolute path is returned before QUrl sees it, so a '#' or '%' in a file name is not read
  // as a fragment or an escape.
  if (!url.empty() && url.front() == '/') return url;
  const QUrl parsed(QString::fromStdString(url));
  return parsed.isLocalFile() ? parsed.toLocalFile().toStdString() : std::string();
}

// On a worker: from copied to `to` whole or not at all, through a file of its own beside it
// (named as a download's, so a copy cut short by a crash is swept at the next start).
bool copySentMediaWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
  // The part file lies in the target's own directory so that the rename stays on one file system.
  // The random ending keeps two copies for the same target from writing into one another.
  const std::filesystem::path part =
      to.parent_path() / ("." + to.filename().string() + ".part-" + platform::randomString(6));
  std::error_code ec;
  std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, ec);
  // The rename happens after the whole copy succeeded, so a reader of `to` does not meet half a
  // file. When either step fails, the part file is removed and false is returned.
  if (!ec && platform::renameFile(part, to)) return true;
  (void)platform::removeFile(part);
  return false;
}

// What the visitor sent, kept at `to` as well (off the main queue): a row of the message the
// history brings finds it there and fetches nothing. One that cannot be kept is fetched then.
void keepSentCopy(const std::string& from, const std::string& to) {
  // Nothing to copy is no failure: an empty path, a source that is gone or a source that is the
  // target itself ends here without a log entry.
  if (from.empty() || to.empty() || from == to || !platform::isRegularFile(from)) return;
  platform::asyncThenMain(
      platform::globalQueue(), [from, to] { return copySentMediaWhole(from, to); },
      [](bool kept) {
        if (!kept) KitFailureLog::write("keeping a sent file", "it could not be copied");
      },
      false);
}

}  // namespace

OvraChatMediaSender::OvraChatMediaSender(OvraChatScreenParts& screen) : screen_(screen) {}

// A shared hold on the screen for callbacks that run later. They capture it as s beside a plain
// this, which stays valid because the screen keeps this sender; a callback that uses this without
// s could run after both are gone.
std::shared_ptr<OvraChatScreenParts> OvraChatMediaSender::screen() const {
  return screen_.keepScreen();
}

// Whole units of 1,048,576 bytes, rounded down: a setting of 20,971,520 gives 20 and 1,500,000
// gives 1. A setting below one unit gives 0, which refuses every payload that is not empty.
std::int64_t OvraChatMediaSender::uploadLimitMB() {
  return OnlineDataSave::shareOnlineDataSave().getAppSettingFileSize() / 1048576;
}

QString OvraChatMediaSender::uploadLimitText(std::int64_t limitMB) {
  return QStringLiteral("请发送小于%1M文件").arg(limitMB);
}

// The starting values of a visitor's media row. The width is the table's at this moment, and
// callers add what depends on the kind, such as picSize or voiceDuration, before the row is made.
NoxMessageHelper::FrameArgs OvraChatMediaSender::visitorArgs(std::string_view type,
                                                             const std::string& originalType,
                                                             const std::string& content,
                                                             const std::string& path) const {
  auto a = NoxMessageHelper::visitorRowArgs(type, originalType, content);
  a.path = path;
  // A fresh key that names the row until the service gives its own; sendGif and
  // sendMultiMediaImage replace it with one that fits their stored picture.
  a.fileKey = kitUtils::getMsgUUID();
  // A media row has no id until its upload gives one; only a text row is stamped at once.
  a.msgId = std::string();
  a.status = 0;
  a.layoutWidth = screen_.tableView()->bounds().width();
  return a;
}

// Puts a row on the screen without starting a send or choosing its sending look; the callers do
// both.
std::shared_ptr<KoxMessageFrame> OvraChatMediaSender::addRow(NoxMessageHelper::FrameArgs args) {
  // Set before createMessageFrame, which builds the row from these args. They are passed on
  // without being moved, as args.path is read once more below.
  args.showTime = screen_.p_needShowTime(kit::now());
  auto row = NoxMessageHelper::createMessageFrame(args);
  // Kept apart from mediaPath, which a file card points at its download folder.
  row->model()->sentFromPath = localPathOf(args.path);
  screen_.addObject(row, true, false);
  screen_.sendStateTracker().startedHere(row);
  return row;
}

// For picked files and file cards: the row goes to sending without a look at the connection, so a
// failure shows when the upload reports it.
std::shared_ptr<KoxMessageFrame> OvraChatMediaSender::addSending(NoxMessageHelper::FrameArgs args) {
  auto row = addRow(std::move(args));
  screen_.messageSending(row);
  return row;
}

// Null means not connected, and the caller must not upload. The row stays in the table marked
// failed, so the visitor can send it again from there.
std::shared_ptr<KoxMessageFrame> OvraChatMediaSender::addSendingIfConnected(
    NoxMessageHelper::FrameArgs args) {
  auto row = addRow(std::move(args));
  return sendingIfConnected(row) ? row : nullptr;
}

// Shared by new rows and by resend. It sets one of the two states, so after false the caller has
// nothing left to mark.
bool OvraChatMediaSender::sendingIfConnected(const std::shared_ptr<KoxMessageFrame>& row) {
  if (!OvraClientKit::sharedOvraKit().mqttConnected()) {
    screen_.messageSendFailed(row);
    return false;
  }
  screen_.messageSending(row);
  return true;
}

void OvraChatMediaSender::uploadSucceeded(const std::shared_ptr<KoxMessageFrame>& row,
                                          const std::string& messageId) {
  screen_.messageSendSucced(row, messageId);
}

// An empty text from the service is replaced by the size hint with the limit as it is now; a given
// text is shown unchanged.
void OvraChatMediaSender::uploadFailedWithToast(const std::shared_ptr<KoxMessageFrame>& row,
                                                const std::string& text) {
  screen_.messageSendFailed(row);
  showUploadToast(text.empty() ? QStringLiteral("文件过大，请发送小于%1M文件").arg(uploadLimitMB())
                               : QString::fromStdString(text));
}

// The upload callbacks keep the screen (and so this sender) and the row alive until they run.
OnlineMessageSendManager::ImageSuccessBlock OvraChatMediaSender::whenPictureSent(
    const std::shared_ptr<KoxMessageFrame>& row, const platform::Image& image) {
  // The picture is captured by value because the upload ends after the caller's image may be gone.
  // What is saved is this image, not the smaller JPEG that was uploaded.
  return [s = screen(), this, row, image](const std::string& id, const std::string& fileKey) {
    // Kept under the server's key, the name its row from the history looks for.
    const std::string name = NoxRowMediaFiles::sentName(fileKey);
    // Without a usable name no copy is kept, yet the message still counts as sent.
    if (!name.empty()) NoxMediaManager::sharedManager().saveImage(image, name, "jpg");
    uploadSucceeded(row, id);
  };
}

OnlineMessageSendManager::UploadSuccessBlock OvraChatMediaSender::whenVoiceSent(
    const std::shared_ptr<KoxMessageFrame>& row) {
  return [s = screen(), this, row](const std::string& id, const std::string& fileKey) {
    // The copy runs on a worker and the row is marked sent without waiting for it, so a slow or
    // failed copy does not change the outcome of the message.
    keepSentCopy(row->model()->sentFromPath, NoxRowMediaFiles::sentVoice(fileKey));
    uploadSucceeded(row, id);
  };
}

OnlineMessageSendManager::UploadSuccessBlock OvraChatMediaSender::whenVideoSent(
    const std::shared_ptr<KoxMessageFrame>& row) {
  return [s = screen(), this, row](const std::string& id, const std::string& fileKey) {
    // The reference into the row's model holds through the callback because the closure owns the
    // row.
    const std::string& video = row->model()->sentFromPath;
    keepSentCopy(video, NoxRowMediaFiles::sentVideo(fileKey));
    // The still the send kept under the video's own name.
    if (const std::string name = stem(video); !name.empty()) {
      // sendVideo and sendPickedFile save the still as the video's stem plus ".jpg", so "clip.mov"
      // is looked up as "clip.jpg". The two sides must build that name alike. Where no still was
      // saved, keepSentCopy finds no file and returns.
      keepSentCopy(NoxMediaManager::sharedManager().videoImagePath(name + ".jpg"),
                   NoxRowMediaFiles::sentVideoStill(fileKey));
    }
    uploadSucceeded(row, id);
  };
}

// The failure callback of the uploads. Videos and file cards ask for a toast, pictures and voices
// do not; for them the failed row is the sole sign on the screen.
std::function<void(std::int64_t, const std::string&)> OvraChatMediaSender::whenFailed(
    const std::shared_ptr<KoxMessageFrame>& row, bool toast) {
  return [s = screen(), this, row, toast](std::int64_t code, const std::string& text) {
    KitFailureLog::write("sending a media message", code, text);
    // uploadFailedWithToast marks the row failed itself, so this returns rather than marking it a
    // second time.
    if (toast) return uploadFailedWithToast(row, text);
    s->messageSendFailed(row);
  };
}

void OvraChatMediaSender::sendPicture(const platform::Image& image, const std::string& imagePath) {
  kitUtils::customLogWithFunction(
      __func__, __LINE__,
      "发送图片 path:" + platform::redactUrl(imagePath) + " last:" + stem(imagePath));
  if (image.isNull()) return;
  // Encoded before the row is made, so a picture that gives no JPEG leaves nothing on the screen.
  auto data = platform::media::ImageEncoder::jpeg(image, 0.5);
  if (!data || data->empty()) return;
  // The fixed 50 applies to the encoded JPEG, not to the file the picture came from, and an
  // oversized one is dropped without a toast.
  if (inputAreaMegabytes(data->size()) > 50.0f) return;
  auto a = visitorArgs(TypePic, "image", "[图片]", imagePath);
  a.picSize = image.size();
  auto row = addSendingIfConnected(std::move(a));
  if (!row) return;
  uploads().sendImageMessageWithImageData(*data, whenPictureSent(row, image),
                                          whenFailed(row, false));
}

// Shows the animation's row at once and hands it to publishGif. Unlike sendPicture it checks
// neither size nor connection here.
void OvraChatMediaSender::sendGif(const platform::Image& image, const std::string& imagePath) {
  if (image.isNull() || imagePath.empty()) return;
  const std::string uuid = kitUtils::getMsgUUID();
  // The encoded bytes serve to name the type of the saved picture. If encoding fails, the still is
  // not saved but the animation is sent anyway.
  if (auto jpeg = platform::media::ImageEncoder::jpeg(image, 1.0)) {
    NoxMediaManager::sharedManager().saveImage(image, uuid, kit::imageext::typeForImageData(*jpeg));
  }
  auto a = visitorArgs(TypePic, "image", "[图片]", imagePath);
  // The same uuid names the saved picture and the row, and publishGif sends it as the message's
  // UUID.
  a.fileKey = uuid;
  a.msgId = std::string();
  a.picSize = image.size();
  // resend looks for this mark to choose publishGif, which takes the file at mediaPath, over the
  // JPEG upload.
  a.picType = "gif";
  a.status = 0;
  // No spinner on this path: the row keeps its sent look until the outcome.
  auto row = addRow(std::move(a));
  publishGif(row);
}

void OvraChatMediaSender::publishGif(const std::shared_ptr<KoxMessageFrame>& row) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  const std::string endpoint = save.getEndpointId();
  const auto& record = *row->model()->message;
  // The row's UUID names the message: a send again is the same message to the service, which
  // acknowledges a UUID it has already once more instead of taking it twice.
  auto content = KoxImageMessage::initMessageWithImageURI(row->model()->mediaPath, "");
  auto message =
      std::make_shared<OvraMessage>(record.fileKey, "", "image", save.getVisitorId(), endpoint,
                                    content, screen_.isGroupSession() ? 2 : 3, 0, 0);
  auto push = std::make_shared<KoxMessagePushOption>(true, "", "[图片]", platform::Json());
  KoxMessageSendOption option(endpoint, message, push);
  // These callbacks touch just the screen and the row, so they hold s and leave this out.
  KoxClient::sharedKoxClient().sendMessage(
      option,
      [](float progress) {
        kitUtils::customLogWithFunction(__func__, __LINE__,
                                        "send gif image progress = " + std::to_string(progress));
      },
      [s = screen(), row](std::shared_ptr<OvraMessage> sent) {
        kitUtils::customLogWithFunction(__func__, __LINE__, "send gif image success");
        // A success without a message gives the row an empty id.
        s->messageSendSucced(row, sent ? sent->msg_id : std::string());
      },
      [s = screen(), row](std::shared_ptr<OvraMessage>, std::int64_t code,
                          const std::string& text) {
        kitUtils::customLogWithFunction(__func__, __LINE__,
                                        "send gif image fail " + std::to_string(code));
        // This path does not use whenFailed, so it shows the service's text itself before the row
        // is marked failed.
        kit::showerror::kox_showMBErrorView(text);
        s->messageSendFailed(row);
      });
}

void OvraChatMediaSender::sendVoice(const std::string& wavPath) {
  if (wavPath.empty()) return;
  // The fraction is cut off here, before the lower bound below is applied.
  const auto duration = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(wavPath));
  auto data = platform::readFile(wavPath);
  if (!data || data->empty()) return;
  if (inputAreaMegabytes(data->size()) > 50.0f) return;
  auto a = visitorArgs(TypeVoice, "voice", "[语音]", wavPath);
  // Rows show a length of at least 1000: 400 and 1000 both give 1000, 1001 stays 1001 and 3200
  // stays 3200.
  a.voiceDuration = duration >= 1001 ? duration : 1000;
  auto row = addSendingIfConnected(std::move(a));
  if (!row) return;
  uploads().sendVoiceMessageWithVoiceData(*data, whenVoiceSent(row), whenFailed(row, false));
}

// Needs both paths, but a thumbnail that cannot be read or decoded does not stop the send; the row
// then takes the size of a null picture.
void OvraChatMediaSender::sendVideo(const std::string& videoPath,
                                    const std::string& thumbnailImagePath) {
  if (videoPath.empty() || thumbnailImagePath.empty()) return;
  platform::Image thumbnail;
  if (auto bytes = platform::readFile(thumbnailImagePath)) {
    thumbnail = platform::Image::fromData(QByteArray::fromStdString(*bytes));
  }
  std::string file = videoPath;
  if (file.rfind("file://", 0) == 0) file = file.substr(7);
  auto data = platform::readFile(file);
  if (!data) return;
  const std::string name = stem(file);
  // The name comes from the caller's path, so it must be a single safe path component before it
  // becomes a file in the still folder. whenVideoSent looks for the still there.
  if (!thumbnail.isNull() && !name.empty() && platform::safePathComponent(name + ".jpg")) {
    NoxMediaManager::sharedManager().saveVideoImage(thumbnail, name + ".jpg");
  }
  const std::int64_t limit = uploadLimitMB();
  if (inputAreaMegabytes(data->size()) > static_cast<float>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  auto a = visitorArgs(TypeVideo, "video", "[视频]", videoPath);
  a.picSize = thumbnail.size();
  auto row = addSendingIfConnected(std::move(a));
  if (!row) return;
  uploads().sendVideoMessageWithVideoData(*data, whenVideoSent(row), whenFailed(row, true));
}

void OvraChatMediaSender::sendPickedFile(const WynCacheFileModel& model) {
  // The secret store's files never leave the device, whoever made the item.
  if (model.filePath.empty() || platform::SecretStore::holdsPath(model.filePath)) return;
  const std::int64_t limit = uploadLimitMB();
  // Refused by the size the model gives, before the file is read. This divides by 1024 twice,
  // unlike inputAreaMegabytes, so under a limit of 20 a size of 20,971,520 still passes.
  if (model.originalFileSize() / 1024 / 1024 > static_cast<double>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  const std::string& path = model.filePath;
  const std::string name = stem(path);
  auto data = platform::readFile(path);
  if (!data) return;
  // The model's kind decides how the file travels; a kind without a case of its own goes as a file
  // card.
  switch (model.fileType()) {
    case WynCacheFileManager::kKindImage: {
      // Decoded and encoded again before the row is added, so a file that is no readable picture
      // adds no row.
      const auto image = platform::Image::fromData(QByteArray::fromStdString(*data));
      if (image.isNull()) return;
      auto jpeg = platform::media::ImageEncoder::jpeg(image, 0.5);
      if (!jpeg) return;
      auto a = visitorArgs(TypePic, "image", "[图片]", path);
      a.picSize = image.size();
      auto row = addSending(std::move(a));
      uploads().sendImageMessageWithImageData(*jpeg, whenPictureSent(row, image),
                                              whenFailed(row, false));
      return;
    }
    case WynCacheFileManager::kKindAudio: {
      const auto duration = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
      auto a = visitorArgs(TypeVoice, "voice", "[语音]", path);
      a.voiceDuration = duration >= 1001 ? duration : 1000;
      auto row = addSending(std::move(a));
      uploads().sendVoiceMessageWithVoiceData(*data, whenVoiceSent(row), whenFailed(row, false));
      return;
    }
    case WynCacheFileManager::kKindVideo: {
      // The still is taken from the video itself. If none can be had, the video is sent without
      // one.
      const auto preview = kit::imageext::videoFramerateWithPath(path);
      if (!preview.isNull() && !name.empty() && platform::safePathComponent(name + ".jpg")) {
        NoxMediaManager::sharedManager().saveVideoImage(preview, name + ".jpg");
      }
      auto a = visitorArgs(TypeVideo, "video", "[视频]", path);
      a.picSize = preview.size();
      auto row = addSending(std::move(a));
      uploads().sendVideoMessageWithVideoData(*data, whenVideoSent(row), whenFailed(row, true));
      return;
    }
    default:
      // name is the stem, so the card of a picked "report.pdf" carries "report"; documentsPicked
      // passes the full file name.
      return sendFileCard(*data, name, path);
  }
}

void OvraChatMediaSender::sendFileCard(const std::string& data, const std::string& fileName,
                                       const std::string& path) {
  // The type is read from the file the address names (a file address is no path of its own).
  const std::string local = localPathOf(path);
  // A path that localPathOf does not recognise is tried as it stands.
  const std::string mime = kitUtils::mimeTypeForFileAtPath(local.empty() ? path : local);
  auto a = visitorArgs(TypeCustomFile, "file", fileCardJson(mime, fileName), path);
  // A card has no picture to measure, so its size is fixed.
  a.picSize = QSizeF(150, 60);
  auto row = addSending(std::move(a));
  uploads().sendFileMessageWithFileData(data, mime, whenFileSent(row), whenFailed(row, true));
}

OnlineMessageSendManager::FileSuccessBlock OvraChatMediaSender::whenFileSent(
    const std::shared_ptr<KoxMessageFrame>& row) {
  return [s = screen(), this, row](const std::string& id, const std::string& fileKey) {
    // The card names the service's copy as a card the service sends does: a tap opens it
    // by that key once the local file is gone.
    if (!fileKey.empty()) {
      auto& message = *row->model()->message;
      // Content that is no JSON starts from an empty object and then holds the key alone; content
      // that is JSON but no object is left untouched.
      auto card = message.contentJson().value_or(platform::Json::object());
      if (card.is_object()) {
        card["fileKey"] = fileKey;
        // The content changes before the row is marked sent below, so the screen handles the
        // success with the key in place. If the card cannot be written, the old content stays.
        if (auto text = kitUtils::DataTOjsonString(card)) message.content = *text;
      }
    }
    uploadSucceeded(row, id);
  };
}

void OvraChatMediaSender::documentsPicked(const std::vector<std::string>& urls) {
  if (urls.empty()) return;
  // One document is sent per pick; further addresses in the list are ignored.
  const std::string url = urls.front();
  // Only a local file the host may read is taken; anything else is ignored.
  const std::string path = localPathOf(url);
  if (path.empty() || !platform::isRegularFile(path)) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "picked document is no local file");
    return;
  }
  if (platform::SecretStore::holdsPath(path)) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "picked document is the kit's own");
    return;
  }
  // An over-limit document is refused before its bytes are read.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  const std::int64_t limit = uploadLimitMB();
  // A size that could not be read does not refuse the document here, as sendDocument measures the
  // bytes once they are read.
  if (!ec && inputAreaMegabytes(size) > static_cast<float>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  auto data = platform::readFile(path);
  if (!data) {
    platform::Log::warning("OvraClientKit", "picked document not read: " + data.error().message);
    return;
  }
  // The row is given a file address, which localPathOf turns back into a path for sentFromPath and
  // for the type.
  const std::string fileUrl =
      QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
  sendDocument(*data, std::filesystem::path(path).filename().string(), fileUrl);
}

void OvraChatMediaSender::sendDocument(const std::string& data, const std::string& fileName,
                                       const std::string& fileUrl) {
  // Measured again on the bytes in hand, which covers a file that grew since its size was read.
  const std::int64_t limit = uploadLimitMB();
  if (inputAreaMegabytes(data.size()) > static_cast<float>(limit)) {
    showUploadToast(uploadLimitText(limit));
    return;
  }
  sendFileCard(data, fileName, fileUrl);
}

// Sends the media of an existing row again without adding another row. The bytes are read afresh
// from disk and encoded as for the first send, and the same callbacks settle the row.
void OvraChatMediaSender::resend(const std::shared_ptr<KoxMessageFrame>& row) {
  const auto& model = *row->model();
  const std::string& kind = model.message->type;
  // Tested first because an animation is published from mediaPath and would otherwise be uploaded
  // as a still JPEG.
  if (kind == TypePic && model.picType == "gif") {
    screen_.messageSending(row);
    return publishGif(row);
  }
  // sentFromPath comes first because mediaPath may point at a download folder; it is empty for
  // rows made by sendMultiMediaImage, which then use mediaPath.
  const std::string path =
      localPathOf(model.sentFromPath.empty() ? model.mediaPath : model.sentFromPath);
  std::optional<std::string> data;
  if (!path.empty() && platform::isRegularFile(path)) {
    if (auto read = platform::readFile(path)) data = std::move(*read);
  }
  // An empty file counts as gone too.
  if (!data || data->empty()) {
    // Nothing to send again: the row keeps its retry mark and the visitor is told why.
    KitFailureLog::write("sending a media message again", "its file is gone");
    kit::showerror::kox_showMBErrorView(kFileGoneText);
    return;
  }
  // From here on the row shows as sending, so each way out below must start an upload or mark it
  // failed; otherwise it would stay in that state.
  if (!sendingIfConnected(row)) return;
  if (kind == TypePic) {
    const auto image = platform::Image::fromData(QByteArray::fromStdString(*data));
    if (image.isNull()) return screen_.messageSendFailed(row);
    auto jpeg = platform::media::ImageEncoder::jpeg(image, 0.5);
    if (!jpeg) return screen_.messageSendFailed(row);
    uploads().sendImageMessageWithImageData(*jpeg, whenPictureSent(row, image),
                                            whenFailed(row, false));
  } else if (kind == TypeVoice) {
    uploads().sendVoiceMessageWithVoiceData(*data, whenVoiceSent(row), whenFailed(row, false));
  } else if (kind == TypeVideo) {
    uploads().sendVideoMessageWithVideoData(*data, whenVideoSent(row), whenFailed(row, true));
  } else if (kind == TypeCustomFile) {
    const auto card = model.message->contentJson().value_or(platform::Json::object());
    // The type written into the card at the first send is used again; it is worked out from the
    // file when the card has no text there.
    const auto mime =
        card.is_object() ? card.value("fileType", platform::Json()) : platform::Json();
    uploads().sendFileMessageWithFileData(
        *data, mime.is_string() ? mime.get<std::string>() : kitUtils::mimeTypeForFileAtPath(path),
        whenFileSent(row), whenFailed(row, true));
  } else {
    // A kind with no upload here must still leave the sending state.
    screen_.messageSendFailed(row);
  }
}

// Nothing is uploaded here: info brings the picture's path, its receiver and the outcome of a send
// made elsewhere, and this adds the matching row.
void OvraChatMediaSender::sendMultiMediaImage(const platform::AnyMap& info) {
  // A missing key reads as "", so the checks below treat it like an empty value.
  auto text = [&](const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? std::string() : it->second.valueOr<std::string>(std::string());
  };
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // A picture meant for another conversation must not appear in this one.
  if (text("receiveId") != save.getEndpointId()) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "会话目标不匹配");
    return;
  }
  const std::string path = text("imagePath");
  if (path.empty()) return;
  const platform::Image image = platform::Image::fromFile(QString::fromStdString(path));
  if (image.isNull()) return;
  auto a = visitorArgs(TypePic, "image", "[图片]", path);
  a.showTime = screen_.p_needShowTime(kit::now());
  // The key is the stem of the picture's file, so "/tmp/ab12.jpg" gives "ab12".
  a.fileKey = stem(path);
  a.picSize = image.size();
  a.status = screen_.sessionMessageStatus();
  // Made without addRow: sentFromPath stays unset and the send-state tracker is not told of a
  // start, since the outcome is applied right below.
  auto row = NoxMessageHelper::createMessageFrame(a);
  screen_.addObject(row, true, false);
  const auto sentIt = info.find("koxMessage");
  const auto sent = sentIt == info.end() ? nullptr : sentIt->second.getShared<OvraMessage>();
  const auto successIt = info.find("sendSuccess");
  // A missing flag counts as failure, which leaves a row the visitor can send again from its
  // mediaPath.
  const bool success = successIt != info.end() && successIt->second.valueOr<bool>(false);
  if (success) {
    // A success that brings no message settles the row with an empty id.
    uploadSucceeded(row, sent ? sent->msg_id : std::string());
  } else {
    screen_.messageSendFailed(row);
  }
}

}  // namespace ovra
