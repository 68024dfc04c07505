#include "platform/media/image/ImageLoadingService.h"

#include <QMetaObject>
#include <QPointer>
#include <atomic>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/foundation/Digest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageMemoryCache.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"

namespace ovra::platform::media {
namespace {

constexpr std::string_view kLogPrefix = "OvraMedia";

bool isWebUrl(std::string_view url) {
  auto hasScheme = [url](std::string_view scheme) {
    if (url.size() < scheme.size()) return false;
    for (std::size_t i = 0; i < scheme.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != scheme[i]) return false;
    }
    return true;
  };
  return hasScheme("http://") || hasScheme("https://");
}

// Disk files are named by a digest of the key: keys come from outside input.
std::filesystem::path diskPath(const std::filesystem::path& folder, const std::string& key) {
  return folder / (sha256Hex(key) + ".img");
}

struct Decoded {
  MediaExpected<AnimatedImage> image = mediaError(MediaErrorKind::NotFound, "not cached");
  std::string bytes;  // what was decoded, for the disk cache
};

Decoded decodeBytes(std::string bytes, double scale) {
  Decoded out;
  out.image = AnimatedImage::fromData(bytes, scale);
  out.bytes = std::move(bytes);
  return out;
}

void showIn(ImageView& view, const AnimatedImage& image) {
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(image.firstFrame());
  if (!image.isAnimated()) return;
  view.setAnimationImages(image.frames());
  view.setAnimationDuration(
      std::chrono::duration_cast<Duration>(std::chrono::duration<double>(image.totalDuration())));
  view.setAnimationRepeatCount(image.loopCount());
  view.startAnimating();
}

void showPlaceholder(ImageView& view, const Image& placeholder) {
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(placeholder);
}

}  // namespace

struct ImageLoadingService::State : std::enable_shared_from_this<ImageLoadingService::State> {
  enum class Phase { Disk, Queued, Fetching, Decoding };
  struct Task {
    std::string url;
    Phase phase = Phase::Disk;
    std::vector<Ticket> waiters;
  };
  struct Waiter {
    std::string key;
    Completion done;
  };
  struct Binding {
    Ticket ticket = 0;
    std::uint64_t generation = 0;
    QMetaObject::Connection destroyed;
  };

  State(HttpClient& client, Options o)
      : http(client), options(std::move(o)), memory(options.memoryBudgetBytes) {
    if (options.diskDirectory.empty()) options.diskDirectory = Paths::caches() / "ImageCache";
    if (options.maxConcurrentFetches < 1) options.maxConcurrentFetches = 1;
  }

  HttpClient& http;
  Options options;
  ImageMemoryCache memory;
  std::shared_ptr<DispatchQueue> diskQueue = makeSerialQueue("com.ovra.media.imagecache");
  // Cleared when the service goes: disk work still queued is skipped then.
  std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
  std::unordered_map<std::string, Task> tasks;
  std::unordered_map<Ticket, Waiter> waiters;
  std::unordered_map<const ImageView*, Binding> bindings;
  std::unordered_set<std::string> failedKeys;  // definite failures: not asked again
  std::deque<std::string> queue;               // keys waiting for a fetch slot
  int fetching = 0;
  Ticket lastTicket = 0;

  Ticket load(std::string url, std::string key, Completion done) {
    const Ticket ticket = ++lastTicket;
    if (!isWebUrl(url)) {
      post(ticket, std::move(done), mediaError(MediaErrorKind::Refused, "only http and https"));
      return ticket;
    }
    if (auto hit = memory.find(key)) {
      post(ticket, std::move(done), std::move(*hit));
      return ticket;
    }
    if (failedKeys.count(key)) {
      post(ticket, std::move(done), mediaError(MediaErrorKind::NotFound, "image failed before"));
      return ticket;
    }
    waiters.emplace(ticket, Waiter{key, std::move(done)});
    auto [it, fresh] = tasks.try_emplace(key);
    it->second.waiters.push_back(ticket);
    if (fresh) {
      it->second.url = std::move(url);
      readDisk(key);
    }
    return ticket;
  }

  // Completions never run inside the caller's call.
  void post(Ticket ticket, Completion done, MediaExpected<AnimatedImage> result) {
    if (!done) return;
    waiters.emplace(ticket, Waiter{"", std::move(done)});
    std::weak_ptr<State> weak = weak_from_this();
    MainQueue::current().post([weak, ticket, result = std::move(result)] {
      if (auto self = weak.lock()) self->complete(ticket, result);
    });
  }

  void complete(Ticket ticket, const MediaExpected<AnimatedImage>& result) {
    auto it = waiters.find(ticket);
    if (it == waiters.end()) return;
    Completion done = std::move(it->second.done);
    waiters.erase(it);
    if (done) done(result);
  }

  void readDisk(const std::string& key) {
    std::weak_ptr<State> weak = weak_from_this();
    const auto path = diskPath(options.diskDirectory, key);
    const double scale = options.scale;
    asyncThenMain(
        *diskQueue,
        [path, scale, open = open] {
          if (!*open) return Decoded{};
          auto bytes = readFile(path, MediaLimits::kMaxImageFileBytes);
          if (!bytes || bytes->empty()) return Decoded{};
          return decodeBytes(std::move(*bytes), scale);
        },
        [weak, key](Decoded decoded) {
          auto self = weak.lock();
          if (!self) return;
          if (decoded.image) {
            self->finishTask(key, decoded.image);
            return;
          }
          self->enqueueFetch(key);
        });
  }

  void enqueueFetch(const std::string& key) {
    auto it = tasks.find(key);
    if (it == tasks.end()) return;
    it->second.phase = Phase::Queued;
    queue.push_back(key);
    startFetches();
  }

  void startFetches() {
    while (fetching < options.maxConcurrentFetches && !queue.empty()) {
      const std::string key = std::move(queue.front());
      queue.pop_front();
      auto it = tasks.find(key);
      if (it == tasks.end()) continue;
      if (!hasLiveWaiter(it->second)) {
        tasks.erase(it);  // nobody wants it any more: never fetched
        continue;
      }
      fetch(key, it->second);
    }
  }

  bool hasLiveWaiter(const Task& task) const {
    for (Ticket t : task.waiters) {
      if (waiters.count(t)) return true;
    }
    return false;
  }

  void fetch(const std::string& key, Task& task) {
    task.phase = Phase::Fetching;
    ++fetching;
    HttpRequest request;
    request.url = task.url;
    request.timeout = options.timeout;
    request.maxBodyBytes = std::size_t(MediaLimits::kMaxImageFileBytes);
    std::weak_ptr<State> weak = weak_from_this();
    http.send(std::move(request), [weak, key](const HttpResponse& reply) {
      auto self = weak.lock();
      if (!self) return;
      --self->fetching;
      self->received(key, reply);
      self->startFetches();
    });
  }

  void received(const std::string& key, const HttpResponse& reply) {
    if (!reply.ok() || reply.body.empty()) {
      const bool definite = reply.error.empty() && reply.status < 500;
      if (definite) failedKeys.insert(key);
      Log::warning(kLogPrefix, "image load failed: " +
                                   (reply.error.empty() ? "status " + std::to_string(reply.status) +
                                                              (reply.body.empty() ? ", empty" : "")
                                                        : std::string("no reply")));
      finishTask(key, mediaError(MediaErrorKind::Io, "image download failed"));
      return;
    }
    auto it = tasks.find(key);
    if (it != tasks.end()) it->second.phase = Phase::Decoding;
    std::weak_ptr<State> weak = weak_from_this();
    const double scale = options.scale;
    asyncThenMain(
        globalQueue(),
        [bytes = reply.body, scale]() mutable { return decodeBytes(std::move(bytes), scale); },
        [weak, key](Decoded decoded) {
          auto self = weak.lock();
          if (!self) return;
          if (!decoded.image) {
            self->failedKeys.insert(key);
            Log::warning(kLogPrefix, "image undecodable: " + decoded.image.error().message);
          } else {
            self->writeDisk(key, std::move(decoded.bytes));
          }
          self->finishTask(key, decoded.image);
        });
  }

  void writeDisk(const std::string& key, std::string bytes) {
    const auto folder = options.diskDirectory;
    const auto path = diskPath(folder, key);
    diskQueue->async([folder, path, open = open, bytes = std::move(bytes)] {
      if (!*open || !ensureDirectory(folder)) return;
      if (!writeFileAtomically(path, bytes)) {
        Log::warning(kLogPrefix, "image cache write failed");
      }
    });
  }

  void finishTask(const std::string& key, const MediaExpected<AnimatedImage>& result) {
    auto it = tasks.find(key);
    if (it == tasks.end()) return;
    std::vector<Ticket> tickets = std::move(it->second.waiters);
    tasks.erase(it);
    if (result) memory.insert(key, *result);
    for (Ticket t : tickets) complete(t, result);
  }

  void unbind(const ImageView* view) {
    auto it = bindings.find(view);
    if (it == bindings.end()) return;
    QObject::disconnect(it->second.destroyed);
    waiters.erase(it->second.ticket);
    bindings.erase(it);
  }
};

ImageLoadingService::ImageLoadingService(HttpClient& http) : ImageLoadingService(http, Options{}) {}

ImageLoadingService::ImageLoadingService(HttpClient& http, Options options)
    : state_(std::make_shared<State>(http, std::move(options))) {}

// Shutdown: queued disk work is skipped and the running piece is waited for, so no cache
// write outlives the service (or runs while the process tears its libraries down).
ImageLoadingService::~ImageLoadingService() {
  for (auto& [view, binding] : state_->bindings) QObject::disconnect(binding.destroyed);
  *state_->open = false;
  state_->diskQueue->waitIdle(std::chrono::seconds(2));
}

namespace {
ImageLoadingService* gShared = nullptr;
}  // namespace

ImageLoadingService& ImageLoadingService::shared() {
  if (gShared) return *gShared;
  static ImageLoadingService instance(HttpClient::shared());
  return instance;
}

void ImageLoadingService::setShared(ImageLoadingService* service) { gShared = service; }

void ImageLoadingService::setImage(ImageView& view, std::string url, std::string cacheKey,
                                   const Image& placeholder, Completion done) {
  State& state = *state_;
  state.unbind(&view);
  if (auto hit = state.memory.find(cacheKey); hit && isWebUrl(url)) {
    showIn(view, *hit);
    if (done) done(*hit);
    return;
  }
  showPlaceholder(view, placeholder);
  QPointer<ImageView> guard(&view);
  std::weak_ptr<State> weak = state_;
  const std::uint64_t generation = view.contentGeneration();
  const Ticket ticket = state.load(
      std::move(url), std::move(cacheKey),
      [weak, guard, generation, done = std::move(done)](const MediaExpected<AnimatedImage>& r) {
        auto self = weak.lock();
        if (!self || !guard) return;
        self->bindings.erase(guard.data());
        if (guard->contentGeneration() != generation) return;  // someone set other content
        if (r) showIn(*guard, *r);
        if (done) done(r);
      });
  State::Binding binding;
  binding.ticket = ticket;
  binding.generation = generation;
  const ImageView* key = &view;
  binding.destroyed = QObject::connect(&view, &QObject::destroyed, [weak, key] {
    if (auto self = weak.lock()) {
      auto it = self->bindings.find(key);
      if (it == self->bindings.end()) return;
      self->waiters.erase(it->second.ticket);
      self->bindings.erase(it);
    }
  });
  state.bindings[key] = std::move(binding);
}

void ImageLoadingService::cancel(ImageView& view) { state_->unbind(&view); }

ImageLoadingService::Ticket ImageLoadingService::load(std::string url, std::string cacheKey,
                                                      Completion done) {
  return state_->load(std::move(url), std::move(cacheKey), std::move(done));
}

void ImageLoadingService::cancel(Ticket ticket) { state_->waiters.erase(ticket); }

std::optional<AnimatedImage> ImageLoadingService::cachedImage(const std::string& cacheKey) {
  return state_->memory.find(cacheKey);
}

void ImageLoadingService::clearMemory() { state_->memory.clear(); }

MediaStatus ImageLoadingService::clearDisk() {
  if (!removeTree(state_->options.diskDirectory)) {
    return mediaError(MediaErrorKind::Io, "image cache not removed");
  }
  return {};
}

const std::filesystem::path& ImageLoadingService::diskDirectory() const {
  return state_->options.diskDirectory;
}

}  // namespace ovra::platform::media
