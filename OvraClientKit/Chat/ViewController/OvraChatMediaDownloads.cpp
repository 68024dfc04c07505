#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"

#include <QUrl>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageLoadingService.h"
#include "platform/media/image/ImageSource.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Image.h"

namespace ovra {
namespace {

using StoredPicture = OvraChatMediaDownloads::StoredPicture;

// A voice shorter than a second still shows as one second.
std::int64_t voiceMillis(const std::string& path) {
  const auto measured = static_cast<std::int64_t>(NoxRecordManager::durationWithVideo(path));
  return measured >= 1001 ? measured : 1000;
}

bool isFetchableAddress(const std::string& url) {
  const QUrl parsed(QString::fromStdString(url));
  const QString scheme = parsed.scheme().toLower();
  return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

bool isQuarterTurned(platform::ImageOrientation o) {
  using O = platform::ImageOrientation;
  return o == O::Left || o == O::Right || o == O::LeftMirrored || o == O::RightMirrored;
}

StoredPicture storedWithSize(std::string path, const platform::media::ImageInfo& info) {
  const bool quarter = isQuarterTurned(info.orientation);
  return {std::move(path), quarter ? info.pixelHeight : info.pixelWidth,
          quarter ? info.pixelWidth : info.pixelHeight};
}

// On a worker: the fetched file becomes the row's picture. A JPEG or PNG is kept as it came
// (under the name the store has always used; decoders go by the bytes, not the name) and
// only its header is read; a GIF is kept as it came beside a still of its first frame; any
// other kind (WebP, BMP, ...) is kept as a still of its first frame. A file the decoders
// refuse from its header shows the failed picture. Pixels are decoded for one frame at most.
StoredPicture storeFetchedPicture(const std::string& fetched, const std::string& id,
                                  const platform::Image& failedPicture) {
  using platform::media::ImageFormat;
  auto& store = NoxMediaManager::sharedManager();
  auto source = platform::media::ImageSource::fromFile(fetched);
  const ImageFormat format = source ? source->format() : ImageFormat::Unknown;
  if (format == ImageFormat::JPEG || format == ImageFormat::PNG) {
    const std::string path = store.getImagePath(id, "jpg");
    if (path.empty() || !platform::renameFile(fetched, path)) return {};
    return storedWithSize(path, source->info());
  }
  std::optional<platform::Image> first;
  if (source) {
    if (auto frame = source->imageAtIndex(0)) first = std::move(*frame);
  }
  if (!first) {
    (void)platform::removeFile(fetched);
    if (failedPicture.isNull()) return {};
    const std::string path = store.saveImage(failedPicture, id, "jpg");
    return {path, static_cast<int>(failedPicture.size().width()),
            static_cast<int>(failedPicture.size().height())};
  }
  std::string path = store.saveImage(*first, id, "jpg");
  if (format == ImageFormat::GIF) {
    const std::string gif = store.getImagePath(id, "gif");
    if (!gif.empty() && platform::renameFile(fetched, gif)) path = gif;
  }
  (void)platform::removeFile(fetched);
  if (path.empty()) return {};
  return storedWithSize(path, source->info());
}

}  // namespace

OvraChatMediaDownloads::OvraChatMediaDownloads(RowReady rowReady)
    : rowReady_(std::move(rowReady)) {}

OvraChatMediaDownloads::~OvraChatMediaDownloads() {
  for (const auto& job : previewJobs_) job->cancel();
  // The screen goes with its downloads, and what it decoded with them: its rows' pictures,
  // the store's composed ones and the stills are made again from their files next time.
  platform::media::ImageLoadingService::shared().clearMemory();
}

void OvraChatMediaDownloads::markStored(const std::string& messageId) { stored_.insert(messageId); }

void OvraChatMediaDownloads::clear() {
  queue_.clear();
  get_.cancel();
  operations_.clear();
  stored_.clear();
}

bool OvraChatMediaDownloads::takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row,
                                             const std::string& id) {
  const auto stored = NoxFileTool::filePathWithName(id, "voice", "wav");
  if (!stored || !platform::isRegularFile(*stored)) return false;
  auto& model = *row->model();
  model.message->voiceDuration = voiceMillis(*stored);
  model.mediaPath = *stored;
  stored_.insert(id);
  return true;
}

void OvraChatMediaDownloads::downloadIfNeeded(const std::shared_ptr<KoxMessageFrame>& row) {
  if (!row || !row->model() || !row->model()->message) return;
  const std::string id = row->model()->message->messageId;
  if (kitUtils::isBlankString(id) || stored_.count(id)) return;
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
    if (!isFetchableAddress(url)) continue;
    // A voice goes straight to its place; a picture to a file of its own until it is known.
    const std::string file =
        job.voice ? NoxFileTool::filePathWithName(job.messageId, "voice", "wav").value_or("")
                  : NoxMediaManager::sharedManager().getImagePath(job.messageId, "download");
    if (file.empty()) {
      failed(job, "no place to store it");
      continue;
    }
    kitUtils::customLogWithFunction(__func__, __LINE__, "下载媒体 " + platform::redactUrl(url));
    std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
    get_.download(url, file, [weak, job, file](const platform::HttpResponse& response) {
      auto self = weak.lock();
      if (!self) return;
      self->fetched(job, file, response);
      self->startNext();
    });
  }
}

void OvraChatMediaDownloads::failed(const Job& job, const std::string& why) {
  platform::Log::warning("OvraClientKit", "media of a row not fetched (" + why +
                                              "); asked again when the row shows next");
  operations_.erase(job.messageId);
}

void OvraChatMediaDownloads::fetched(const Job& job, const std::string& file,
                                     const platform::HttpResponse& response) {
  // An error page or an empty reply is no data: the row stays as it was.
  if (!response.ok() || response.downloadedBytes == 0) {
    if (response.ok()) (void)platform::removeFile(file);
    return failed(job, response.ok()            ? "empty reply"
                       : response.error.empty() ? "status " + std::to_string(response.status)
                                                : response.error);
  }
  if (job.voice) return voiceStored(job, file);
  // The bytes are looked at off the main queue: a 49-Mpx photo costs its header here.
  std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
  const platform::Image failedPicture = NoxMediaManager::sharedManager().placeholderImage();
  platform::asyncThenMain(
      platform::globalQueue(),
      [file, id = job.messageId, failedPicture] {
        return storeFetchedPicture(file, id, failedPicture);
      },
      [weak, job](const StoredPicture& picture) {
        if (auto self = weak.lock()) self->pictureStored(job, picture);
      });
}

void OvraChatMediaDownloads::pictureStored(const Job& job, const StoredPicture& picture) {
  if (picture.path.empty()) return failed(job, "picture not stored");
  auto& model = *job.row->model();
  model.mediaPath = picture.path;
  model.picWidth = picture.width;
  model.picHeight = picture.height;
  stored_.insert(job.messageId);
  operations_.erase(job.messageId);
  if (rowReady_) rowReady_(job.messageId);
}

void OvraChatMediaDownloads::voiceStored(const Job& job, const std::string& path) {
  auto& model = *job.row->model();
  model.message->voiceDuration = voiceMillis(path);
  model.mediaPath = path;
  stored_.insert(job.messageId);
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
