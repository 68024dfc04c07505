#include "OvraClientKit/Chat/ViewController/OvraChatMediaDownloads.h"

#include <QUrl>
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxRowMediaFiles.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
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
    const std::string path = NoxRowMediaFiles::picture(id);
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
  // saveImage names it NoxRowMediaFiles::picture(id).
  std::string path = store.saveImage(*first, id, "jpg");
  if (format == ImageFormat::GIF) {
    const std::string gif = NoxRowMediaFiles::animation(id);
    if (!gif.empty() && platform::renameFile(fetched, gif)) path = gif;
  }
  (void)platform::removeFile(fetched);
  if (path.empty()) return {};
  return storedWithSize(path, source->info());
}

void removeInBackground(std::string file) {
  platform::globalQueue().async([file = std::move(file)] { (void)platform::removeFile(file); });
}

// A picture found stored under the message's name, with its upright size; no path when the
// file is no picture. On a worker.
StoredPicture readStoredPicture(const std::string& path) {
  auto source = platform::media::ImageSource::fromFile(path);
  if (!source) return {};
  return storedWithSize(path, source->info());
}

double downloadSeconds(platform::Duration d) { return std::chrono::duration<double>(d).count(); }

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

std::chrono::seconds OvraChatMediaDownloads::allowedTime(std::uint64_t bytes) {
  const auto bound =
      std::chrono::duration_cast<std::chrono::seconds>(KoxMediaFetch::kDownloadBound);
  const auto atSlowest =
      std::chrono::seconds(static_cast<std::chrono::seconds::rep>(bytes / kSlowestBytesPerSecond));
  return std::min(bound, kLeastTime + atSlowest);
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

void OvraChatMediaDownloads::clear() {
  ++generation_;
  queue_.clear();
  queued_.clear();
  // Each download stops with its get; its answer never comes.
  running_.clear();
  auto& loader = platform::media::ImageLoadingService::shared();
  for (auto& [id, storing] : storing_) {
    loader.cancel(storing.ticket);
    removeInBackground(std::move(storing.file));
  }
  storing_.clear();
  operations_.clear();
  stored_.clear();
  looking_.cancel();
  reschedule_.cancel();
}

bool OvraChatMediaDownloads::applyStored(const std::shared_ptr<KoxMessageFrame>& row) const {
  if (!row || !row->model() || !row->model()->message) return false;
  const auto it = stored_.find(row->model()->message->messageId);
  if (it == stored_.end()) return false;
  const Stored& stored = it->second;
  auto& model = *row->model();
  // Another row of the message (the history's, after this one left the table) has no file.
  if (stored.rowHasIt) return !model.mediaPath.empty() && platform::isRegularFile(model.mediaPath);
  model.mediaPath = stored.path;
  if (stored.voice) {
    model.message->voiceDuration = stored.voiceMillis;
  } else {
    model.picWidth = stored.width;
    model.picHeight = stored.height;
  }
  return true;
}

bool OvraChatMediaDownloads::takeStoredNow(const std::shared_ptr<KoxMessageFrame>& row) {
  const auto& model = *row->model();
  const auto shape = [&model] {
    return std::tuple(model.picWidth, model.picHeight, model.message->voiceDuration);
  };
  const auto before = shape();
  if (!applyStored(row)) return false;
  // Found while its cell is being configured, with a picture's size or a voice's length the row
  // was not laid out to: it is laid out again as after a download, once the table is done.
  if (shape() != before && rowReady_) {
    std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
    platform::MainQueue::current().post(
        [weak, id = model.message->messageId, generation = generation_] {
          auto self = weak.lock();
          if (self && self->generation_ == generation && self->rowReady_) self->rowReady_(id);
        });
  }
  return true;
}

bool OvraChatMediaDownloads::takeStoredVoice(const std::shared_ptr<KoxMessageFrame>& row,
                                             const std::string& id) {
  // Fetched before under the message's id, or the visitor's own under the service's key.
  const std::string path = NoxRowMediaFiles::storedVoice(id, row->model()->message->fileKey);
  if (path.empty()) return false;
  Stored stored;
  stored.path = path;
  stored.voice = true;
  stored.voiceMillis = voiceMillis(path);
  stored_[id] = std::move(stored);
  return takeStoredNow(row);
}

void OvraChatMediaDownloads::downloadIfNeeded(const std::shared_ptr<KoxMessageFrame>& row) {
  if (!row || !row->model() || !row->model()->message) return;
  auto& model = *row->model();
  const std::string id = model.message->messageId;
  if (kitUtils::isBlankString(id)) return;
  // A message id becomes a file name: one that is not a safe name is never fetched.
  if (!platform::safePathComponent(id)) return;
  if (stored_.count(id)) {
    if (takeStoredNow(row)) return;
    stored_.erase(id);
  }
  if (operations_.count(id)) {
    // Shown again (scrolled into view, or brought anew by the history): a waiting download
    // follows the row shown now, and a row in view may take a slot.
    if (const auto it = queued_.find(id); it != queued_.end()) {
      it->second->row = row;
      rescheduleSoon();
    }
    return;
  }
  const bool voice = model.message->type == TypeVoice;
  if (voice) {
    if (takeStoredVoice(row, id)) return;
  } else if (!model.mediaPath.empty() && platform::isRegularFile(model.mediaPath)) {
    // A picture the row shows from a file of its own (the visitor's) needs nothing.
    Stored own;
    own.rowHasIt = true;
    stored_[id] = own;
    return;
  } else if (const std::string found = NoxRowMediaFiles::storedPicture(id, model.message->fileKey);
             !found.empty()) {
    return findStoredPicture(row, id, found);
  }
  enqueue(row, id, voice);
}

void OvraChatMediaDownloads::findStoredPicture(const std::shared_ptr<KoxMessageFrame>& row,
                                               const std::string& id, const std::string& path) {
  operations_.insert(id);
  Job job{id, row, false, nextOrder_++, platform::MainQueue::current().now()};
  std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
  platform::asyncThenMain(
      platform::globalQueue(), [path] { return readStoredPicture(path); },
      [weak, job, generation = generation_](const StoredPicture& picture) {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        self->operations_.erase(job.messageId);
        if (!picture.path.empty()) {
          Stored stored;
          stored.path = picture.path;
          stored.width = picture.width;
          stored.height = picture.height;
          return self->settled(job, std::move(stored));
        }
        // What is stored there is no picture: it is fetched again.
        if (auto shown = job.row.lock()) self->enqueue(shown, job.messageId, false);
      },
      StoredPicture{});
}

void OvraChatMediaDownloads::enqueue(const std::shared_ptr<KoxMessageFrame>& row,
                                     const std::string& id, bool voice) {
  operations_.insert(id);
  queue_.push_back({id, row, voice, nextOrder_++, platform::MainQueue::current().now()});
  queued_[id] = std::prev(queue_.end());
  startNext();
}

std::unordered_set<std::string> OvraChatMediaDownloads::onScreen() const {
  std::unordered_set<std::string> ids;
  if (!visibleIds_) return ids;
  for (std::string& id : visibleIds_()) ids.insert(std::move(id));
  return ids;
}

OvraChatMediaDownloads::Job OvraChatMediaDownloads::takeNext(
    const std::unordered_set<std::string>& shown) {
  auto pick = queue_.end();
  // The rows on screen are a screenful: looking each up keeps a long queue cheap.
  for (const std::string& id : shown) {
    const auto it = queued_.find(id);
    if (it == queued_.end()) continue;
    if (pick == queue_.end() || it->second->order < pick->order) pick = it->second;
  }
  if (pick == queue_.end()) pick = queue_.begin();
  Job job = std::move(*pick);
  queued_.erase(job.messageId);
  queue_.erase(pick);
  return job;
}

void OvraChatMediaDownloads::startNext() {
  if (!queue_.empty() && running_.size() < kMaxAtOnce) {
    const auto shown = onScreen();
    while (!queue_.empty() && running_.size() < kMaxAtOnce) start(takeNext(shown));
  }
  // What still waits may be on screen behind rows that are not.
  if (!queue_.empty()) rescheduleSoon();
  keepLooking();
}

void OvraChatMediaDownloads::rescheduleSoon() {
  if (reschedule_.isActive()) return;
  // Once the layout under way is done: the cells it makes are then among the rows on screen.
  reschedule_ =
      platform::MainQueue::current().after(platform::Duration::zero(), [this] { reschedule(); });
}

void OvraChatMediaDownloads::reschedule() {
  const auto shown = onScreen();
  const platform::TimePoint now = platform::MainQueue::current().now();
  auto firstShownWaiting = [&] {
    auto pick = queue_.end();
    for (const std::string& id : shown) {
      const auto it = queued_.find(id);
      if (it == queued_.end()) continue;
      if (pick == queue_.end() || it->second->order < pick->order) pick = it->second;
    }
    return pick;
  };
  // A row on screen takes a free slot, or the slot of a row that is not: the one that came
  // least far.
  for (auto waiting = firstShownWaiting(); waiting != queue_.end(); waiting = firstShownWaiting()) {
    if (running_.size() >= kMaxAtOnce) {
      auto victim = running_.end();
      std::uint64_t least = 0;
      for (auto it = running_.begin(); it != running_.end(); ++it) {
        if (shown.count(it->job.messageId)) continue;
        const auto progress = it->get->progress();
        const std::uint64_t received = progress ? progress->received : 0;
        if (victim == running_.end() || received < least) {
          victim = it;
          least = received;
        }
      }
      if (victim == running_.end()) break;
      preempt(victim);
    }
    start(takeNext(shown));
  }
  // Every slot holds a row on screen: one that waited long enough gets a slot of its own.
  for (auto waiting = firstShownWaiting();
       waiting != queue_.end() && running_.size() < kMaxForRowsOnScreen &&
       now - waiting->askedAt >= kOnScreenWait;
       waiting = firstShownWaiting()) {
    start(takeNext(shown));
  }
  // Room left by the rows on screen goes to the others.
  while (!queue_.empty() && running_.size() < kMaxAtOnce) start(takeNext(shown));
  keepLooking();
}

void OvraChatMediaDownloads::keepLooking() {
  if (running_.empty() && queue_.empty()) {
    looking_.cancel();
    return;
  }
  if (looking_.isActive()) return;
  looking_ = platform::MainQueue::current().every(kLookEvery, [this] { look(); });
}

void OvraChatMediaDownloads::look() {
  const platform::TimePoint now = platform::MainQueue::current().now();
  for (auto it = running_.begin(); it != running_.end();) {
    if (!tooSlow(*it, now)) {
      ++it;
      continue;
    }
    const Job job = it->job;
    // Its get goes with it: the transfer stops and its answer never comes.
    it = running_.erase(it);
    failed(job, "too slow to come in the time its size is given");
  }
  reschedule();
}

bool OvraChatMediaDownloads::tooSlow(Running& r, platform::TimePoint now) {
  const auto progress = r.get->progress();
  // A client that does not tell: the stall and the fetch bound end it.
  if (!progress) return false;
  const std::uint64_t received = progress->received;
  r.paces.emplace_back(now, received);
  // The oldest look kept is the last one at least a window ago.
  while (r.paces.size() > 1 && now - r.paces[1].first >= kPaceWindow) r.paces.pop_front();
  const double ran = downloadSeconds(now - r.started);
  if (now - r.started < kPaceWindow || ran <= 0) return false;
  const auto& [since, then] = r.paces.front();
  const double window = downloadSeconds(now - since);
  const double recent = window > 0 ? static_cast<double>(received - then) / window : 0;
  // A short dip on a link that has done well so far ends nothing.
  const double pace = std::max(static_cast<double>(received) / ran, recent);
  const std::uint64_t expected = progress->expected;
  if (expected == 0) return pace < static_cast<double>(kSlowestBytesPerSecond);
  if (received >= expected) return false;
  if (pace <= 0) return true;
  const double finish = ran + static_cast<double>(expected - received) / pace;
  return finish > static_cast<double>(allowedTime(expected).count());
}

void OvraChatMediaDownloads::start(Job job) {
  const auto row = job.row.lock();
  // The row left the table (to the history): it asks again if it comes back.
  if (!row) {
    operations_.erase(job.messageId);
    return;
  }
  const std::string url = row->model()->urlPath;
  // Only web addresses are fetched; the entry stays, so the row is not tried again.
  if (!isFetchableAddress(url)) return;
  // A voice goes straight to its place; a picture to a file of its own until it is known.
  const std::string file =
      job.voice ? NoxRowMediaFiles::voice(job.messageId)
                : NoxMediaManager::sharedManager().getImagePath(job.messageId, "download");
  if (file.empty()) return failed(job, "no place to store it");
  kitUtils::customLogWithFunction(__func__, __LINE__, "下载媒体 " + platform::redactUrl(url));
  running_.push_back(Running{std::move(job),
                             file,
                             platform::MainQueue::current().now(),
                             std::make_unique<OvraTrackedGet>(),
                             {}});
  OvraTrackedGet* get = running_.back().get.get();
  std::weak_ptr<OvraChatMediaDownloads> weak = weak_from_this();
  // get only names its download here: the answer looks it up among those running.
  get->download(url, file, [weak, get](const platform::HttpResponse& response) {
    auto self = weak.lock();
    if (!self) return;
    auto& running = self->running_;
    const auto it = std::find_if(running.begin(), running.end(),
                                 [get](const Running& r) { return r.get.get() == get; });
    if (it == running.end()) return;
    Running ended = std::move(*it);
    running.erase(it);
    self->fetched(ended.job, ended.file, response);
    self->startNext();
  });
}

void OvraChatMediaDownloads::preempt(std::list<Running>::iterator it) {
  Job job = std::move(it->job);
  // Its get goes with it: the transfer stops and its answer never comes.
  running_.erase(it);
  const auto at = std::find_if(queue_.begin(), queue_.end(),
                               [&](const Job& waiting) { return waiting.order > job.order; });
  const auto placed = queue_.insert(at, std::move(job));
  queued_[placed->messageId] = placed;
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
  Stored stored;
  stored.path = picture.path;
  stored.width = picture.width;
  stored.height = picture.height;
  settled(job, std::move(stored));
}

void OvraChatMediaDownloads::voiceStored(const Job& job, const std::string& path) {
  Stored stored;
  stored.path = path;
  stored.voice = true;
  stored.voiceMillis = voiceMillis(path);
  settled(job, std::move(stored));
}

void OvraChatMediaDownloads::settled(const Job& job, Stored stored) {
  stored_[job.messageId] = std::move(stored);
  operations_.erase(job.messageId);
  if (auto row = job.row.lock()) (void)applyStored(row);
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
