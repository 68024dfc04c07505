#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"

#include <QUrl>
#include <utility>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

// A voice shorter than a second still shows as one second.
std::int64_t voiceMillis(const std::string& path) {
  const auto measured = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
  return measured >= 1001 ? measured : 1000;
}

bool isWebUrl(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

}  // namespace

OvraChatMediaDownloads::OvraChatMediaDownloads(RowReady rowReady)
    : rowReady_(std::move(rowReady)) {}

OvraChatMediaDownloads::~OvraChatMediaDownloads() {
  for (const auto& job : previewJobs_) job->cancel();
}

void OvraChatMediaDownloads::keepFileData(const std::string& messageId, platform::Any data) {
  fileDatas_[messageId] = std::move(data);
}

void OvraChatMediaDownloads::clear() {
  queue_.clear();
  get_.cancel();
  operations_.clear();
  fileDatas_.clear();
}

bool OvraChatMediaDownloads::takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row,
                                             const std::string& id) {
  const auto stored = NoxFileTool::filePathWithName(id, "voice", "wav");
  if (!stored || !platform::isRegularFile(*stored)) return false;
  auto& model = *row->model();
  model.message->voiceDuration = voiceMillis(*stored);
  model.mediaPath = *stored;
  fileDatas_[id] = *stored;
  return true;
}

void OvraChatMediaDownloads::downloadIfNeeded(const std::shared_ptr<KoxMessageFrame>& row) {
  if (!row || !row->model() || !row->model()->message) return;
  const std::string id = row->model()->message->messageId;
  if (kitUtils::isBlankString(id) || fileDatas_.count(id)) return;
  // A message id becomes a file name: one that is not a safe name is never fetched.
  if (!platform::safePathComponent(id)) return;
  const bool voice = row->model()->message->type == TypeVoice;
  if (voice && takeStoredVoice(row, id)) return;
  if (operations_.count(id)) return;
  operations_[id] = true;
  queue_.push_back({id, row, voice});
  startNext();
}

void OvraChatMediaDownloads::startNext() {
  while (!get_.busy() && !queue_.empty()) {
    const Job job = queue_.front();
    queue_.erase(queue_.begin());
    const std::string url = job.row->model()->urlPath;
    // Only web addresses are fetched; the entry stays, so the row is not tried again.
    if (!isWebUrl(url)) continue;
    kitUtils::customLogWithFunction(__func__, __LINE__, "下载媒体 " + platform::redactUrl(url));
    std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
    get_.get(url, [weak, job](const platform::HttpResponse& response) {
      auto self = weak.lock();
      if (!self) return;
      self->finish(job, response);
      self->startNext();
    });
  }
}

void OvraChatMediaDownloads::finish(const Job& job, const platform::HttpResponse& response) {
  // An error page or an empty reply is no data: the row stays as it was and is not retried
  // until a memory warning empties the tables.
  if (!response.ok() || response.body.empty()) return;
  auto& model = *job.row->model();
  std::string path;
  if (job.voice) {
    path = NoxFileTool::writeDataToFile(job.messageId, "voice", "wav", response.body);
    if (path.empty()) {
      // Not stored: the next display of the row asks again.
      platform::Log::warning("OvraClientKit", "voice of a row not stored; asked again later");
      operations_.erase(job.messageId);
      return;
    }
    model.message->voiceDuration = voiceMillis(path);
    fileDatas_[job.messageId] = path;
  } else if (const std::string type = kit::imageext::typeForImageData(response.body);
             type == "png" || type == "jpeg") {
    // A still is stored as it came and decoded only by its row, off the main queue at the
    // row's size: here the main queue reads its header, never its pixels (a 49-Mpx photo
    // would cost seconds and 196 MB). A header the decoders refuse shows the failed picture.
    auto source = platform::media::ImageSource::fromData(response.body);
    auto& store = NoxMediaManager::sharedManager();
    if (source) {
      // Under the name the store has always used; decoders go by the bytes, not the name.
      path = store.saveImageData(response.body, job.messageId, "jpg");
      const auto& info = source->info();
      using O = platform::ImageOrientation;
      const bool quarter = info.orientation == O::Left || info.orientation == O::Right ||
                           info.orientation == O::LeftMirrored ||
                           info.orientation == O::RightMirrored;
      model.picWidth = quarter ? info.pixelHeight : info.pixelWidth;
      model.picHeight = quarter ? info.pixelWidth : info.pixelHeight;
    } else {
      const platform::Image failed = NoxChatMessageBaseCell::bundleImage("loadImage");
      path = store.saveImage(failed, job.messageId, "jpg");
      model.picWidth = static_cast<std::int32_t>(failed.size().width());
      model.picHeight = static_cast<std::int32_t>(failed.size().height());
    }
    fileDatas_[job.messageId] = path;
  } else {
    // Downloaded bytes go through the capped decoders: a crafted picture fails, it does not
    // allocate what its header claims.
    auto decoded = platform::media::AnimatedImage::fromData(response.body);
    platform::Image image =
        decoded ? decoded->firstFrame() : NoxChatMessageBaseCell::bundleImage("loadImage");
    auto& store = NoxMediaManager::sharedManager();
    path = store.saveImage(image, job.messageId, "jpg");
    if (kit::imageext::typeForImageData(response.body) == "gif") {
      path = store.saveGifImage(response.body, job.messageId, "gif");
    }
    model.picWidth = static_cast<std::int32_t>(image.size().width());
    model.picHeight = static_cast<std::int32_t>(image.size().height());
    fileDatas_[job.messageId] = image;
  }
  model.mediaPath = path;
  operations_.erase(job.messageId);
  if (rowReady_) rowReady_(job.messageId);
}

void OvraChatMediaDownloads::previewImage(const std::string& url, StillReady done) {
  auto source = platform::media::MediaSource::fromPathOrUrl(url);
  if (url.empty() || !source) {
    if (done) done(platform::Image());
    return;
  }
  std::erase_if(previewJobs_, [](const auto& job) { return job->isFinished(); });
  platform::media::FrameOptions options;
  options.applyTransform = true;
  auto still = std::make_shared<platform::Image>();
  previewJobs_.push_back(platform::media::VideoFrameReader::generateFrames(
      *source, {0.0}, options,
      [still](double, platform::media::MediaExpected<platform::media::VideoFrame> frame) {
        if (frame && !frame->image.isNull()) *still = platform::Image(frame->image);
      },
      [still, done = std::move(done)] {
        if (done) done(*still);
      }));
}

}  // namespace ovra
