#include "platform/media/image/ImageLoadingService.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>
#include <list>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/Digest.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/image/AnimatedImagePlayer.h"
#include "platform/media/image/ImageMemoryCache.h"
#include "platform/media/image/ImageScaler.h"
#include "platform/media/image/ImageSource.h"
#include "platform/net/Http.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform::media {
namespace {

constexpr std::string_view kLogPrefix = "OvraMedia";

// How long a fetch nobody waits for any more keeps its slot from one somebody waits for.
constexpr auto kUnwantedFetchGrace = std::chrono::seconds(5);

// Decoded pictures are large buffers that come and go with the rows. With the allocator's
// default, the threshold for giving a large block its own mapping rises with each one freed,
// so later pictures land in the arenas, where freed pages stay resident, and a closed screen
// keeps what its pictures took. A fixed threshold gives each of them a mapping of its own,
// returned to the system when the picture goes. Set while the library loads, before the host
// has threads: the allocator's settings must not change while other threads allocate.
// It is process-wide, so the host's own blocks of 256 KiB and more are mapped on their own
// too (a system call each way). Trimming instead where the kit frees its pictures does not
// do it: with the default threshold and malloc_trim(0) after a chat screen of 200 large
// pictures closed, resident memory stayed 37 % above where it was before the screen opened
// (a hundred animations: 12 %), and a second trim then gave nothing back; with the fixed
// threshold it returns to within 1 %.
#ifdef __GLIBC__
[[gnu::constructor]] void mapLargeBlocksOnTheirOwn() { ::mallopt(M_MMAP_THRESHOLD, 256 * 1024); }
#endif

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
  std::int64_t pixels = 0;
  // The decode threw (out of memory): nothing is known against the picture, a later load of
  // it decodes again.
  bool threw = false;
};

Decoded thrownDecode() {
  Decoded decoded;
  decoded.image = mediaError(MediaErrorKind::Internal, "decode failed");
  decoded.threw = true;
  return decoded;
}

// Where the encoded bytes come from; sizes say how a picture is decoded.
struct DecodeSpec {
  int maxPixelSize = 0;  // 0: as stored
  double scale = 1.0;
};

QSize fitted(QSize size, int maxPixelSize) {
  const int longSide = std::max(size.width(), size.height());
  if (maxPixelSize <= 0 || longSide <= maxPixelSize) return size;
  const double k = double(maxPixelSize) / longSide;
  return QSize(std::max(1, int(std::lround(size.width() * k))),
               std::max(1, int(std::lround(size.height() * k))));
}

MediaExpected<AnimatedImage> still(ImageSource& source, const DecodeSpec& spec) {
  MediaExpected<Image> frame = spec.maxPixelSize > 0
                                   ? source.thumbnail(spec.maxPixelSize, spec.scale)
                                   : source.imageAtIndex(0, spec.scale);
  if (!frame) return frame.error();
  AnimatedImage image({std::move(*frame)}, {0.0}, source.loopCount());
  image.setSourceFormat(source.format());
  return image;
}

// Decoded whole, an animation costs every frame at the size shown; played from its bytes it
// costs the decoder's canvas and two frames. The cheaper is taken: a long or large animation
// streams (AnimatedImagePlayer), a short small one is decoded once.
bool streamsCheaper(const ImageSource& source, QSize shown) {
  const auto frame = std::size_t(shown.width()) * std::size_t(shown.height()) * 4;
  const auto canvas =
      std::size_t(source.info().pixelWidth) * std::size_t(source.info().pixelHeight) * 4;
  return frame * std::size_t(source.frameCount()) > canvas + 2 * frame;
}

MediaExpected<AnimatedImage> streamedAnimation(ImageSource& source, const DecodeSpec& spec,
                                               const std::filesystem::path& file) {
  auto first = source.imageAtIndex(0, 1.0);
  if (!first) return first.error();
  auto stream = std::make_shared<AnimationStream>();
  stream->file = file;
  stream->maxPixelSize = spec.maxPixelSize;
  stream->scale = spec.scale;
  stream->loopCount = source.loopCount();
  stream->canvasWidth = source.info().pixelWidth;
  stream->canvasHeight = source.info().pixelHeight;
  for (int i = 0; i < source.frameCount(); ++i) {
    stream->durations.push_back(source.frameInfo(i).clampedDelay);
  }
  AnimatedImage image = AnimatedImage::streamed(
      Image(scaledToFit(first->uprightPixels(), spec.maxPixelSize), spec.scale), std::move(stream));
  image.setSourceFormat(source.format());
  return image;
}

MediaExpected<AnimatedImage> animation(ImageSource& source, const DecodeSpec& spec,
                                       const std::filesystem::path& file) {
  const QSize canvas(source.info().pixelWidth, source.info().pixelHeight);
  const QSize shown = fitted(canvas, spec.maxPixelSize);
  if (streamsCheaper(source, shown)) return streamedAnimation(source, spec, file);
  std::vector<Image> frames;
  std::vector<double> durations;
  frames.reserve(std::size_t(source.frameCount()));
  for (int i = 0; i < source.frameCount(); ++i) {
    auto frame = source.imageAtIndex(i, 1.0);
    if (!frame) return frame.error();
    frames.emplace_back(scaledToFit(frame->uprightPixels(), spec.maxPixelSize), spec.scale);
    durations.push_back(source.frameInfo(i).clampedDelay);
  }
  AnimatedImage image(std::move(frames), std::move(durations), source.loopCount());
  image.setSourceFormat(source.format());
  return image;
}

// Worker side: the bytes of file to pixels at the size asked; an animation plays from file.
// The source's header is checked against MediaLimits first, so an oversized picture costs no
// pixels.
Decoded decodeAt(MediaExpected<ImageSource> source, const DecodeSpec& spec,
                 const std::filesystem::path& file) {
  Decoded out;
  if (!source) {
    out.image = source.error();
    return out;
  }
  if (source->frameCount() > 1) {
    out.image = animation(*source, spec, file);
  } else {
    out.image = still(*source, spec);
  }
  if (out.image) {
    for (const Image& frame : out.image->frames()) {
      out.pixels += std::int64_t(frame.pixels().width()) * frame.pixels().height();
    }
  }
  return out;
}

std::string memoryKey(const std::string& key, int maxPixelSize) {
  return key + '\x1f' + std::to_string(maxPixelSize);
}

// Kept pictures share the memory cache with the loads under a prefix no load key has.
constexpr std::string_view kKeptPrefix = "kept\x1f";

std::string keptKey(std::string_view key) { return std::string(kKeptPrefix) + std::string(key); }

void showIn(ImageView& view, const AnimatedImage& image) {
  AnimatedImagePlayer::detach(view);
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(image.firstFrame());
  if (image.isStreamed()) {
    ImageView* shown = &view;
    AnimatedImagePlayer::attach(view, image,
                                [shown](const Image& frame) { shown->setImage(frame); });
    return;
  }
  if (!image.isAnimated()) return;
  view.setAnimationImages(image.frames());
  view.setAnimationDuration(durationFromSeconds(image.totalDuration()));
  view.setAnimationRepeatCount(image.loopCount());
  view.startAnimating();
}

void showPlaceholder(ImageView& view, const Image& placeholder) {
  AnimatedImagePlayer::detach(view);
  view.stopAnimating();
  view.setAnimationImages({});
  view.setImage(placeholder);
}

}  // namespace

struct ImageLoadingService::State : std::enable_shared_from_this<ImageLoadingService::State> {
  enum class Phase { Disk, Queued, Fetching, Decoding };
  // One picture at one size: a web address (disk cache, then fetch) or a local file.
  struct Task {
    std::string url;
    std::filesystem::path file;
    std::string diskKey;
    int maxPixelSize = 0;
    Phase phase = Phase::Disk;
    // Fetched bytes are decoded (and written to disk) even when every waiter left
    // meanwhile: the download is not repeated.
    bool keep = false;
    std::vector<Ticket> waiters;
    // The fetch running for it, told apart from an earlier one given up for the same key.
    std::uint64_t fetchSerial = 0;
    HttpRequestId request = 0;
    TimePoint fetchStarted;
    HttpClient* fetchClient = nullptr;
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

  State(HttpClient* client, Options o)
      : fixedHttp(client), options(std::move(o)), memory(options.memoryBudgetBytes) {
    if (options.diskDirectory.empty()) options.diskDirectory = Paths::caches() / "ImageCache";
    if (options.maxConcurrentFetches < 1) options.maxConcurrentFetches = 1;
    if (options.maxConcurrentDecodes < 1) options.maxConcurrentDecodes = 1;
    if (options.maxPixelSize < 1) options.maxPixelSize = 1024;
  }

  // nullptr: HttpClient::shared() as it is when a fetch starts.
  HttpClient* fixedHttp;
  Options options;
  ImageMemoryCache memory;
  std::shared_ptr<DispatchQueue> diskQueue = makeSerialQueue("com.ovra.media.imagecache");
  // Cleared when the service goes: disk work still queued is skipped then.
  std::shared_ptr<std::atomic<bool>> open = std::make_shared<std::atomic<bool>>(true);
  std::unordered_map<std::string, Task> tasks;  // by memory key
  std::unordered_map<Ticket, Waiter> waiters;
  std::unordered_map<const ImageView*, Binding> bindings;
  std::unordered_set<std::string> failedKeys;     // definite failures: not asked again
  std::deque<std::string> queue;                  // keys waiting for a fetch slot
  std::deque<std::function<void()>> decodeQueue;  // decodes waiting for a slot
  std::vector<std::string> fetchingKeys;          // at most maxConcurrentFetches
  std::uint64_t lastFetch = 0;
  // Asks startFetches again once a fetch nobody waits for may be given up.
  Timer giveUpTimer;
  int decoding = 0;
  int peakDecoding = 0;
  std::int64_t pixelsDecoded = 0;
  Ticket lastTicket = 0;
  // Decodes beside the loads, waiting for room in the budget (first asked, first served)
  // and running; a ticket missing from running when its decode ends was cancelled.
  struct BudgetedDecode {
    Ticket ticket = 0;
    std::size_t bytes = 0;
    std::function<void()> work;
    std::function<void(bool)> done;
  };
  // A started decode's share of the budget and its place among the running ones, given back
  // once: when its answer arrives, or else when what waited for the answer goes without it.
  class BudgetShare {
   public:
    BudgetShare(std::weak_ptr<State> state, Ticket ticket, std::size_t bytes)
        : state_(std::move(state)), ticket_(ticket), bytes_(bytes) {}
    // Only a main queue taken down before the answer came lets go of it unanswered: nothing
    // more is started then.
    ~BudgetShare() { (void)giveBack(false); }
    BudgetShare(const BudgetShare&) = delete;
    BudgetShare& operator=(const BudgetShare&) = delete;
    // True when the decode was still wanted (not cancelled).
    bool giveBack(bool startMore) {
      auto self = state_.lock();
      if (!self || given_) return false;
      given_ = true;
      self->reserve(bytes_, false);
      const bool wanted = self->budgetRunning.erase(ticket_) > 0;
      if (startMore) self->startBudgeted();
      return wanted;
    }

   private:
    std::weak_ptr<State> state_;
    Ticket ticket_;
    std::size_t bytes_;
    bool given_ = false;
  };
  std::list<BudgetedDecode> budgetQueue;
  std::unordered_map<Ticket, std::list<BudgetedDecode>::iterator> budgetQueued;
  std::unordered_set<Ticket> budgetRunning;
  std::size_t reserved = 0;
  std::size_t peakHeld = 0;
  std::int64_t budgetedStarted = 0;
  // A low-memory moment empties the decoded pictures; their files make them again.
  ObserverToken memoryWarning = AppLifecycle::shared().observe([this](AppEvent event) {
    if (event == AppEvent::DidReceiveMemoryWarning) memory.clear();
  });

  HttpClient& client() const { return fixedHttp ? *fixedHttp : HttpClient::shared(); }

  DecodeSpec specFor(int maxPixelSize) const { return DecodeSpec{maxPixelSize, options.scale}; }

  void notePeak() { peakHeld = std::max(peakHeld, memory.totalBytes() + reserved); }

  void keep(const std::string& key, AnimatedImage image) {
    memory.insert(key, std::move(image));
    notePeak();
  }

  void reserve(std::size_t bytes, bool take) {
    reserved = take ? reserved + bytes : reserved - bytes;
    memory.setReserved(reserved);
    notePeak();
  }

  Ticket runWithinBudget(std::size_t bytes, std::function<void()> work,
                         std::function<void(bool)> done) {
    const Ticket ticket = ++lastTicket;
    budgetQueue.push_back({ticket, bytes, std::move(work), std::move(done)});
    budgetQueued.emplace(ticket, std::prev(budgetQueue.end()));
    startBudgeted();
    return ticket;
  }

  // Starts what fits, in order; the first that does not fit waits for room, unless nothing
  // runs (a decode larger than the whole budget then runs alone).
  void startBudgeted() {
    while (!budgetQueue.empty()) {
      BudgetedDecode& next = budgetQueue.front();
      const bool fits = reserved + next.bytes <= options.memoryBudgetBytes;
      if (!fits && !budgetRunning.empty()) return;
      BudgetedDecode decode = std::move(next);
      budgetQueued.erase(decode.ticket);
      budgetQueue.pop_front();
      budgetRunning.insert(decode.ticket);
      ++budgetedStarted;
      reserve(decode.bytes, true);
      auto share = std::make_shared<BudgetShare>(weak_from_this(), decode.ticket, decode.bytes);
      asyncThenMain(
          globalQueue(),
          [work = std::move(decode.work)] {
            work();
            return true;
          },
          [share, done = std::move(decode.done)](bool ran) {
            const bool wanted = share->giveBack(true);
            if (wanted && done) done(ran);
          },
          false);
    }
  }

  void cancelBudgeted(Ticket ticket) {
    if (auto it = budgetQueued.find(ticket); it != budgetQueued.end()) {
      budgetQueue.erase(it->second);
      budgetQueued.erase(it);
      startBudgeted();
      return;
    }
    budgetRunning.erase(ticket);
  }

  // The size a view's picture decodes at: a power of two covering the view's longer side
  // in screen pixels, within [256, maxPixelSize]; the cap while the view has no size yet.
  int pixelSizeFor(const ImageView& view) const {
    const QSizeF size = view.bounds().size();
    const int cap = options.maxPixelSize;
    if (size.isEmpty()) return cap;
    const double density = std::max(options.scale, ScreenProfile::main().scale());
    const double needed = std::max(size.width(), size.height()) * density;
    int bucket = 256;
    while (bucket < needed && bucket < cap) bucket *= 2;
    return std::min(bucket, cap);
  }

  Ticket load(std::string url, std::string key, int maxPixelSize, Completion done) {
    const Ticket ticket = ++lastTicket;
    if (!isWebUrl(url)) {
      post(ticket, std::move(done), mediaError(MediaErrorKind::Refused, "only http and https"));
      return ticket;
    }
    const std::string mkey = memoryKey(key, maxPixelSize);
    if (auto hit = memory.find(mkey)) {
      post(ticket, std::move(done), std::move(*hit));
      return ticket;
    }
    if (failedKeys.count(key)) {
      post(ticket, std::move(done), mediaError(MediaErrorKind::NotFound, "image failed before"));
      return ticket;
    }
    waiters.emplace(ticket, Waiter{mkey, std::move(done)});
    auto [it, fresh] = tasks.try_emplace(mkey);
    it->second.waiters.push_back(ticket);
    if (fresh) {
      it->second.url = std::move(url);
      it->second.diskKey = key;
      it->second.maxPixelSize = maxPixelSize;
      readDisk(mkey);
    }
    return ticket;
  }

  Ticket loadFile(std::filesystem::path path, const std::string& key, int maxPixelSize,
                  Completion done) {
    const Ticket ticket = ++lastTicket;
    const std::string mkey = memoryKey("file\x1f" + key, maxPixelSize);
    if (auto hit = memory.find(mkey)) {
      post(ticket, std::move(done), std::move(*hit));
      return ticket;
    }
    waiters.emplace(ticket, Waiter{mkey, std::move(done)});
    auto [it, fresh] = tasks.try_emplace(mkey);
    it->second.waiters.push_back(ticket);
    if (fresh) {
      it->second.file = std::move(path);
      it->second.maxPixelSize = maxPixelSize;
      it->second.phase = Phase::Decoding;
      decodeFile(mkey);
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

  // Runs work on a worker once a decode slot is free; then(result) runs on the main queue.
  // A task nobody waits for any more when its turn comes is dropped undecoded.
  void decode(const std::string& mkey, std::function<Decoded()> work,
              std::function<void(State&, Decoded)> then) {
    std::weak_ptr<State> weak = weak_from_this();
    auto start = [weak, mkey, work = std::move(work), then = std::move(then)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      auto it = self->tasks.find(mkey);
      if (it == self->tasks.end() || (!it->second.keep && !self->hasLiveWaiter(it->second))) {
        if (it != self->tasks.end()) self->tasks.erase(it);
        self->nextDecode();
        return;
      }
      ++self->decoding;
      self->peakDecoding = std::max(self->peakDecoding, self->decoding);
      asyncThenMain(
          globalQueue(), std::move(work),
          [weak, then = std::move(then)](Decoded decoded) {
            auto self = weak.lock();
            if (!self) return;
            --self->decoding;
            self->pixelsDecoded += decoded.pixels;
            then(*self, std::move(decoded));
            self->nextDecode();
          },
          thrownDecode());
    };
    decodeQueue.push_back(std::move(start));
    nextDecode();
  }

  void nextDecode() {
    while (decoding < options.maxConcurrentDecodes && !decodeQueue.empty()) {
      auto start = std::move(decodeQueue.front());
      decodeQueue.pop_front();
      start();
    }
  }

  void readDisk(const std::string& mkey) {
    const Task& task = tasks.at(mkey);
    const auto path = diskPath(options.diskDirectory, task.diskKey);
    const DecodeSpec spec = specFor(task.maxPixelSize);
    decode(
        mkey,
        [path, spec, open = open] {
          if (!*open) return Decoded{};
          // A miss is fetched into this folder next.
          (void)ensureDirectory(path.parent_path());
          auto bytes = readFile(path, MediaLimits::kMaxImageFileBytes);
          if (!bytes || bytes->empty()) return Decoded{};
          // An animation found here plays from this file.
          auto source = ImageSource::fromData(*bytes);
          return decodeAt(std::move(source), spec, path);
        },
        [mkey](State& self, const Decoded& decoded) {
          if (decoded.image || decoded.threw) {
            self.finishTask(mkey, decoded.image);
            return;
          }
          self.enqueueFetch(mkey);
        });
  }

  void decodeFile(const std::string& mkey) {
    const Task& task = tasks.at(mkey);
    const DecodeSpec spec = specFor(task.maxPixelSize);
    decode(
        mkey,
        [path = task.file, spec] { return decodeAt(ImageSource::fromFile(path), spec, path); },
        [mkey](State& self, const Decoded& decoded) {
          if (!decoded.image) {
            Log::warning(kLogPrefix, "image file undecodable: " + decoded.image.error().message);
          }
          self.finishTask(mkey, decoded.image);
        });
  }

  void enqueueFetch(const std::string& mkey) {
    auto it = tasks.find(mkey);
    if (it == tasks.end()) return;
    it->second.phase = Phase::Queued;
    queue.push_back(mkey);
    startFetches();
  }

  // Starts the queued fetches somebody waits for, a few at once; with every slot taken, one
  // that nobody waits for any more gives its slot up.
  void startFetches() {
    while (!queue.empty()) {
      auto it = tasks.find(queue.front());
      if (it == tasks.end() || !hasLiveWaiter(it->second)) {
        if (it != tasks.end()) tasks.erase(it);  // nobody wants it any more: never fetched
        queue.pop_front();
        continue;
      }
      if (int(fetchingKeys.size()) >= options.maxConcurrentFetches && !giveUpUnwantedFetch()) {
        return;
      }
      const std::string mkey = std::move(queue.front());
      queue.pop_front();
      fetch(mkey, it->second);
    }
  }

  // A fetch nobody waits for that has run kUnwantedFetchGrace is cancelled and forgotten
  // (nothing of it is kept; the next load of its key asks again). A younger one keeps its slot
  // until then: most pictures are in by then and fill the cache, and a quick scroll past a
  // screenful of them cancels none.
  bool giveUpUnwantedFetch() {
    const TimePoint now = MainQueue::current().now();
    std::optional<Duration> soonest;
    for (auto k = fetchingKeys.begin(); k != fetchingKeys.end(); ++k) {
      auto it = tasks.find(*k);
      if (it == tasks.end() || hasLiveWaiter(it->second)) continue;
      const Duration left = it->second.fetchStarted + kUnwantedFetchGrace - now;
      if (left > Duration::zero()) {
        soonest = std::min(soonest.value_or(left), left);
        continue;
      }
      const HttpRequestId request = it->second.request;
      HttpClient* asked = it->second.fetchClient;
      tasks.erase(it);
      fetchingKeys.erase(k);
      // A client replaced since (tests) is not asked: it may be gone.
      if (asked == &client()) asked->cancel(request);
      return true;
    }
    if (soonest) giveUpTimer = MainQueue::current().after(*soonest, [this] { startFetches(); });
    return false;
  }

  bool hasLiveWaiter(const Task& task) const {
    for (Ticket t : task.waiters) {
      if (waiters.count(t)) return true;
    }
    return false;
  }

  // The reply's bytes go to the key's disk cache file as they arrive (the client renames
  // them there once the whole 2xx body is in): a large picture is never held whole while it
  // comes, and once decoded it is already on disk.
  void fetch(const std::string& mkey, Task& task) {
    task.phase = Phase::Fetching;
    task.fetchSerial = ++lastFetch;
    task.fetchStarted = MainQueue::current().now();
    task.fetchClient = &client();
    fetchingKeys.push_back(mkey);
    HttpRequest request;
    request.url = task.url;
    request.timeout = options.timeout;
    request.stallTimeout = options.stallTimeout;
    request.maxBodyBytes = std::size_t(MediaLimits::kMaxImageFileBytes);
    const std::uint64_t serial = task.fetchSerial;
    std::weak_ptr<State> weak = weak_from_this();
    const HttpRequestId id = task.fetchClient->download(
        std::move(request), diskPath(options.diskDirectory, task.diskKey),
        [weak, mkey, serial](const HttpResponse& reply) {
          auto self = weak.lock();
          if (!self || !self->fetchEnded(mkey, serial)) return;
          self->received(mkey, reply);
          self->startFetches();
        });
    // The answer may have come already, from inside download().
    if (auto it = tasks.find(mkey); it != tasks.end() && it->second.fetchSerial == serial) {
      it->second.request = id;
    }
  }

  // False for the answer of a fetch given up meanwhile.
  bool fetchEnded(const std::string& mkey, std::uint64_t serial) {
    auto it = tasks.find(mkey);
    if (it == tasks.end() || it->second.fetchSerial != serial) return false;
    it->second.fetchSerial = 0;
    if (auto k = std::find(fetchingKeys.begin(), fetchingKeys.end(), mkey);
        k != fetchingKeys.end()) {
      fetchingKeys.erase(k);
    }
    return true;
  }

  void received(const std::string& mkey, const HttpResponse& reply) {
    auto it = tasks.find(mkey);
    if (it == tasks.end()) return;
    const std::string diskKey = it->second.diskKey;
    const auto path = diskPath(options.diskDirectory, diskKey);
    if (!reply.ok() || reply.downloadedBytes == 0) {
      if (reply.ok()) removeInBackground(path);  // an empty body leaves an empty file
      const bool definite = reply.error.empty() && reply.status < 500;
      if (definite) failedKeys.insert(diskKey);
      Log::warning(kLogPrefix,
                   "image load failed: " +
                       (reply.ok()             ? std::string("empty")
                        : reply.timedOut       ? std::string("nothing came for a while")
                        : !reply.error.empty() ? std::string("no reply")
                                               : "status " + std::to_string(reply.status)));
      finishTask(mkey, mediaError(MediaErrorKind::Io, "image download failed"));
      return;
    }
    it->second.phase = Phase::Decoding;
    const DecodeSpec spec = specFor(it->second.maxPixelSize);
    it->second.keep = true;
    decode(
        mkey,
        [path, spec] {
          Decoded decoded = decodeAt(ImageSource::fromFile(path), spec, path);
          // Not kept for a later start to find and decode again.
          if (!decoded.image) (void)removeFile(path);
          return decoded;
        },
        [mkey, diskKey](State& self, const Decoded& decoded) {
          if (!decoded.image && !decoded.threw) {
            self.failedKeys.insert(diskKey);
            Log::warning(kLogPrefix, "image undecodable: " + decoded.image.error().message);
          }
          self.finishTask(mkey, decoded.image);
        });
  }

  void removeInBackground(std::filesystem::path path) {
    diskQueue->async([path = std::move(path)] { (void)removeFile(path); });
  }

  void finishTask(const std::string& mkey, const MediaExpected<AnimatedImage>& result) {
    auto it = tasks.find(mkey);
    if (it == tasks.end()) return;
    std::vector<Ticket> tickets = std::move(it->second.waiters);
    tasks.erase(it);
    if (result) keep(mkey, *result);
    for (Ticket t : tickets) complete(t, result);
  }

  void unbind(const ImageView* view) {
    auto it = bindings.find(view);
    if (it == bindings.end()) return;
    QObject::disconnect(it->second.destroyed);
    waiters.erase(it->second.ticket);
    bindings.erase(it);
    startFetches();
  }

  void bind(ImageView& view, const Image& placeholder, Completion done,
            const std::function<Ticket(Completion)>& start);
};

// Shows the placeholder, starts the load and ties it to the view: a later load on the view,
// or the view going away, drops it.
void ImageLoadingService::State::bind(ImageView& view, const Image& placeholder, Completion done,
                                      const std::function<Ticket(Completion)>& start) {
  showPlaceholder(view, placeholder);
  QPointer<ImageView> guard(&view);
  std::weak_ptr<State> weak = weak_from_this();
  const std::uint64_t generation = view.contentGeneration();
  const Ticket ticket = start(
      [weak, guard, generation, done = std::move(done)](const MediaExpected<AnimatedImage>& r) {
        auto self = weak.lock();
        if (!self || !guard) return;
        self->bindings.erase(guard.data());
        if (guard->contentGeneration() != generation) return;  // someone set other content
        if (r) showIn(*guard, *r);
        if (done) done(r);
      });
  Binding binding;
  binding.ticket = ticket;
  binding.generation = generation;
  const ImageView* key = &view;
  binding.destroyed = QObject::connect(&view, &QObject::destroyed, [weak, key] {
    if (auto self = weak.lock()) {
      auto it = self->bindings.find(key);
      if (it == self->bindings.end()) return;
      self->waiters.erase(it->second.ticket);
      self->bindings.erase(it);
      self->startFetches();
    }
  });
  bindings[key] = std::move(binding);
}

ImageLoadingService::ImageLoadingService(HttpClient& http) : ImageLoadingService(http, Options{}) {}

ImageLoadingService::ImageLoadingService(HttpClient& http, Options options)
    : ImageLoadingService(&http, std::move(options)) {}

ImageLoadingService::ImageLoadingService(HttpClient* http, Options options)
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
  static ImageLoadingService instance(nullptr, Options{});
  return instance;
}

void ImageLoadingService::setShared(ImageLoadingService* service) { gShared = service; }

void ImageLoadingService::setImage(ImageView& view, std::string url, std::string cacheKey,
                                   const Image& placeholder, Completion done) {
  State& state = *state_;
  state.unbind(&view);
  const int size = state.pixelSizeFor(view);
  if (auto hit = state.memory.find(memoryKey(cacheKey, size)); hit && isWebUrl(url)) {
    showIn(view, *hit);
    if (done) done(*hit);
    return;
  }
  state.bind(view, placeholder, std::move(done), [&](Completion loaded) {
    return state.load(std::move(url), std::move(cacheKey), size, std::move(loaded));
  });
}

void ImageLoadingService::setImageFromFile(ImageView& view, std::filesystem::path path,
                                           std::string cacheKey, const Image& placeholder,
                                           Completion done) {
  State& state = *state_;
  state.unbind(&view);
  const int size = state.pixelSizeFor(view);
  if (auto hit = state.memory.find(memoryKey("file\x1f" + cacheKey, size))) {
    showIn(view, *hit);
    if (done) done(*hit);
    return;
  }
  state.bind(view, placeholder, std::move(done), [&](Completion loaded) {
    return state.loadFile(std::move(path), cacheKey, size, std::move(loaded));
  });
}

void ImageLoadingService::cancel(ImageView& view) {
  state_->unbind(&view);
  AnimatedImagePlayer::detach(view);
}

ImageLoadingService::Ticket ImageLoadingService::load(std::string url, std::string cacheKey,
                                                      Completion done) {
  return load(std::move(url), std::move(cacheKey), kFullSize, std::move(done));
}

ImageLoadingService::Ticket ImageLoadingService::load(std::string url, std::string cacheKey,
                                                      int maxPixelSize, Completion done) {
  return state_->load(std::move(url), std::move(cacheKey), std::max(0, maxPixelSize),
                      std::move(done));
}

ImageLoadingService::Ticket ImageLoadingService::loadFile(std::filesystem::path path,
                                                          std::string cacheKey, int maxPixelSize,
                                                          Completion done) {
  return state_->loadFile(std::move(path), cacheKey, std::max(0, maxPixelSize), std::move(done));
}

void ImageLoadingService::cancel(Ticket ticket) {
  state_->waiters.erase(ticket);
  state_->cancelBudgeted(ticket);
  state_->startFetches();
}

void ImageLoadingService::setFetchTimeouts(std::chrono::milliseconds timeout,
                                           std::chrono::milliseconds stallTimeout) {
  state_->options.timeout = timeout;
  state_->options.stallTimeout = stallTimeout;
}

ImageLoadingService::Ticket ImageLoadingService::runWithinBudget(std::size_t bytes,
                                                                 std::function<void()> work,
                                                                 std::function<void(bool)> done) {
  return state_->runWithinBudget(bytes, std::move(work), std::move(done));
}

std::size_t ImageLoadingService::reservedBytes() const { return state_->reserved; }

std::size_t ImageLoadingService::peakHeldBytes() const { return state_->peakHeld; }

std::int64_t ImageLoadingService::budgetedDecodes() const { return state_->budgetedStarted; }

void ImageLoadingService::resetPeakHeldBytes() {
  state_->peakHeld = 0;
  state_->notePeak();
}

std::optional<AnimatedImage> ImageLoadingService::cachedImage(const std::string& cacheKey) {
  if (auto full = state_->memory.find(memoryKey(cacheKey, kFullSize))) return full;
  for (int size = 1 << 14; size >= 1; size /= 2) {
    if (auto hit = state_->memory.find(memoryKey(cacheKey, size))) return hit;
  }
  return std::nullopt;
}

void ImageLoadingService::keepImage(const std::string& key, AnimatedImage image) {
  state_->keep(keptKey(key), std::move(image));
}

std::optional<AnimatedImage> ImageLoadingService::keptImage(const std::string& key) {
  return state_->memory.find(keptKey(key));
}

void ImageLoadingService::forgetKeptImage(const std::string& key) {
  state_->memory.remove(keptKey(key));
}

void ImageLoadingService::forgetKeptImages(std::string_view prefix) {
  state_->memory.removePrefix(keptKey(prefix));
}

std::size_t ImageLoadingService::keptImageCount(std::string_view prefix) const {
  return state_->memory.countPrefix(keptKey(prefix));
}

std::size_t ImageLoadingService::memoryBytes() const { return state_->memory.totalBytes(); }

std::size_t ImageLoadingService::memoryBudgetBytes() const {
  return state_->options.memoryBudgetBytes;
}

std::int64_t ImageLoadingService::decodedPixels() const { return state_->pixelsDecoded; }

int ImageLoadingService::peakConcurrentDecodes() const { return state_->peakDecoding; }

void ImageLoadingService::clearMemory() {
  state_->memory.clear();
  // Decoded pictures are most of what a closing screen frees, and the allocator keeps freed
  // pages of its arenas (the decoders' worker arenas too) until told: once what is being
  // taken down now has gone, they go back to the system.
  MainQueue::current().post([] {
#ifdef __GLIBC__
    ::malloc_trim(0);
#endif
  });
}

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
