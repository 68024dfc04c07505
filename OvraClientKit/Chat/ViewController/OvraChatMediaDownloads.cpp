#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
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

// The longer side a JPEG or PNG is decoded at to tell it is whole: a cut file fails.
constexpr int kCheckSide = 256;

using platform::media::ImageFormat;

OvraChatMediaDownloads::FetchedHeader readFetchedHeader(const std::string& fetched) {
  OvraChatMediaDownloads::FetchedHeader header;
  auto source = platform::media::ImageSource::fromFile(fetched);
  if (!source) return header;
  header.picture = true;
  header.format = static_cast<int>(source->format());
  header.width = source->info().pixelWidth;
  header.height = source->info().pixelHeight;
  header.frames = source->frameCount();
  std::error_code ec;
  header.fileBytes = std::filesystem::file_size(fetched, ec);
  return header;
}

// On a worker, once the budget has room: the fetched file becomes the row's picture if its
// first frame decodes. A JPEG or PNG is kept as it came (under the name the store has always
// used; decoders go by the bytes, not the name), checked at a small size; a GIF is kept as it
// came beside a still of its first frame; any other kind (WebP, BMP, ...) is kept as a still
// of its first frame. Nothing is kept of a file that does not decode.
StoredPicture storeFetchedPicture(const std::string& fetched, const std::string& id) {
  auto& store = NoxMediaManager::sharedManager();
  auto source = platform::media::ImageSource::fromFile(fetched);
  const ImageFormat format = source ? source->format() : ImageFormat::Unknown;
  if (format == ImageFormat::JPEG || format == ImageFormat::PNG) {
    const std::string path = store.getImagePath(id, "jpg");
    if (!source->thumbnail(kCheckSide) || path.empty() || !platform::renameFile(fetched, path)) {
      (void)platform::removeFile(fetched);
      return {};
    }
    return storedWithSize(path, source->info());
  }
  std::optional<platform::Image> first;
  if (source) {
    if (auto frame = source->imageAtIndex(0)) first = std::move(*frame);
  }
  if (!first) {
    (void)platform::removeFile(fetched);
    return {};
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

void removeInBackground(std::string file) {
  platform::globalQueue().async([file = std::move(file)] { (void)platform::removeFile(file); });
}

}  // namespace

std::size_t OvraChatMediaDownloads::storingCost(const FetchedHeader& header) {
  const auto frame =
      std::size_t(std::max(header.width, 0)) * std::size_t(std::max(header.height, 0)) * 4;
  const auto format = static_cast<ImageFormat>(header.format);
  std::size_t pixels = 0;
  if (format == ImageFormat::JPEG) {
    // Decoded at the eighth of its size that still covers the check's side, then scaled.
    const int longSide = std::max(header.width, header.height);
    const int eighths =
        longSide > 0 ? std::clamp((8 * kCheckSide + longSide - 1) / longSide, 1, 8) : 8;
    pixels = frame * std::size_t(eighths * eighths) / 64 + std::size_t(kCheckSide) * kCheckSide * 4;
  } else if (format == ImageFormat::PNG) {
    pixels = frame + std::size_t(kCheckSide) * kCheckSide * 4;
  } else {
    // The first frame and the copy the JPEG encoder makes of it; an animation's decoder also
    // keeps its canvas.
    pixels = frame * (header.frames > 1 ? 3 : 2);
  }
  return pixels + std::size_t(header.fileBytes);
}

OvraChatMediaDownloads::OvraChatMediaDownloads(RowReady rowReady, VisibleIds visibleIds)
    : rowReady_(std::move(rowReady)), visibleIds_(std::move(visibleIds)) {}

OvraChatMediaDownloads::~OvraChatMediaDownloads() {
  for (const auto& job : previewJobs_) job->cancel();
  auto& loader = platform::media::ImageLoadingService::shared();
  // A fetched picture still waiting for its turn is not stored once the screen has gone.
  for (auto& [id, storing] : storing_) {
    loader.cancel(storing.ticket);
    removeInBackground(std::move(storing.file));
  }
  // The screen goes with its downloads, and what it decoded with them: its rows' pictures,
  // the store's composed ones and the stills are made again from their files next time.
  loader.clearMemory();
}

void OvraChatMediaDownloads::markStored(const std::string& messageId) { stored_.insert(messageId); }

void OvraChatMediaDownloads::clear() {
  queue_.clear();
  queued_.clear();
  for (auto& get : gets_) get.cancel();
  auto& loader = platform::media::ImageLoadingService::shared();
  for (auto& [id, storing] : storing_) {
    loader.cancel(storing.ticket);
    removeInBackground(std::move(storing.file));
  }
  storing_.clear();
  operations_.clear();
  stored_.clear();
}

std::size_t OvraChatMediaDownloads::runningCount() const {
  return static_cast<std::size_t>(
      std::count_if(gets_.begin(), gets_.end(), [](const auto& get) { return get.busy(); }));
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
  queue_.push_back({id, row, voice, nextOrder_++});
  queued_[id] = std::prev(queue_.end());
  startNext();
}

OvraChatMediaDownloads::Job OvraChatMediaDownloads::takeNext() {
  auto pick = queue_.end();
  if (visibleIds_ && queue_.size() > 1) {
    // The rows on screen are a screenful: looking each up keeps a long queue cheap.
    for (const std::string& id : visibleIds_()) {
      const auto it = queued_.find(id);
      if (it == queued_.end()) continue;
      if (pick == queue_.end() || it->second->order < pick->order) pick = it->second;
    }
  }
  if (pick == queue_.end()) pick = queue_.begin();
  Job job = std::move(*pick);
  queued_.erase(job.messageId);
  queue_.erase(pick);
  return job;
}

void OvraChatMediaDownloads::startNext() {
  while (!queue_.empty()) {
    const auto slot =
        std::find_if(gets_.begin(), gets_.end(), [](const auto& get) { return !get.busy(); });
    if (slot == gets_.end()) return;
    const Job job = takeNext();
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
    slot->download(url, file, [weak, job, file](const platform::HttpResponse& response) {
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
  // An error page, an empty reply or a stalled one is no data: the row stays as it was.
  if (!response.ok() || response.downloadedBytes == 0) {
    if (response.ok()) (void)platform::removeFile(file);
    return failed(job, response.ok()            ? "empty reply"
                       : response.timedOut      ? "no data came for a while"
                       : response.error.empty() ? "status " + std::to_string(response.status)
                                                : response.error);
  }
  if (job.voice) return voiceStored(job, file);
  // The header is read off the main queue: a 49-Mpx photo costs its header here.
  std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
  storing_[job.messageId] = {0, file};
  // A read that failed (out of memory) counts as no picture: the row asks again.
  platform::asyncThenMain(
      platform::globalQueue(), [file] { return readFetchedHeader(file); },
      [weak, job, file](const FetchedHeader& header) {
        auto self = weak.lock();
        if (!self) return removeInBackground(file);
        self->headerRead(job, file, header);
      },
      FetchedHeader{});
}

void OvraChatMediaDownloads::headerRead(const Job& job, const std::string& file,
                                        const FetchedHeader& header) {
  const auto it = storing_.find(job.messageId);
  // Cleared by a memory warning meanwhile: the file went with it.
  if (it == storing_.end() || it->second.file != file) return;
  if (!header.picture) {
    storing_.erase(it);
    removeInBackground(file);
    return failed(job, "not a picture");
  }
  // Its pixels come out of the one decoded-picture budget: a burst of large pictures waits
  // for room instead of decoding each at once.
  std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
  it->second.ticket = platform::media::ImageLoadingService::shared().decodeWithinBudget(
      storingCost(header), [file, id = job.messageId] { return storeFetchedPicture(file, id); },
      [weak, job](const StoredPicture& picture) {
        auto self = weak.lock();
        if (!self) return;
        self->storing_.erase(job.messageId);
        self->pictureStored(job, picture);
      },
      StoredPicture{});
}

void OvraChatMediaDownloads::pictureStored(const Job& job, const StoredPicture& picture) {
  if (picture.path.empty()) return failed(job, "not a picture, or not stored");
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
