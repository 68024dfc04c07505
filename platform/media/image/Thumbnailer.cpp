#include "platform/media/image/Thumbnailer.h"

#include <deque>
#include <unordered_map>
#include <utility>
#include <variant>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/image/ImageSource.h"

namespace ovra::platform::media {
namespace {

struct Request {
  Thumbnailer::Ticket ticket = 0;
  std::variant<std::string, std::filesystem::path> input;
  int maxPixelSize = 0;
  double scale = 1.0;
};

MediaExpected<Image> makeThumbnail(const Request& request) {
  auto source = std::holds_alternative<std::string>(request.input)
                    ? ImageSource::fromData(std::get<std::string>(request.input))
                    : ImageSource::fromFile(std::get<std::filesystem::path>(request.input));
  if (!source) return source.error();
  return source->thumbnail(request.maxPixelSize, request.scale);
}

}  // namespace

// All of it is touched on the main queue only; workers see a Request copy.
struct Thumbnailer::State : std::enable_shared_from_this<Thumbnailer::State> {
  Options options;
  Ticket lastTicket = 0;
  std::deque<Request> waiting;
  std::unordered_map<Ticket, Completion> completions;  // waiting and running
  int running = 0;

  Ticket add(Request request, Completion done) {
    request.ticket = ++lastTicket;
    completions.emplace(request.ticket, std::move(done));
    waiting.push_back(std::move(request));
    while (waiting.size() > options.maxWaiting) dropOldest();
    startMore();
    return lastTicket;
  }

  // Completes on a later turn of the main queue, never inside the caller's call.
  void dropOldest() {
    const Ticket dropped = waiting.front().ticket;
    waiting.pop_front();
    std::weak_ptr<State> weak = weak_from_this();
    MainQueue::current().post([weak, dropped] {
      if (auto self = weak.lock()) {
        self->finish(dropped, mediaError(MediaErrorKind::Cancelled, "thumbnail request dropped"));
      }
    });
  }

  void finish(Ticket ticket, MediaExpected<Image> result) {
    auto it = completions.find(ticket);
    if (it == completions.end()) return;
    Completion done = std::move(it->second);
    completions.erase(it);
    if (done) done(std::move(result));
  }

  void startMore() {
    while (running < options.maxConcurrent && !waiting.empty()) {
      Request request = std::move(waiting.front());
      waiting.pop_front();
      ++running;
      std::weak_ptr<State> weak = weak_from_this();
      const Ticket ticket = request.ticket;
      asyncThenMain(
          globalQueue(), [request = std::move(request)] { return makeThumbnail(request); },
          [weak, ticket](MediaExpected<Image> result) {
            auto self = weak.lock();
            if (!self) return;
            --self->running;
            self->finish(ticket, std::move(result));
            self->startMore();
          });
    }
  }
};

Thumbnailer::Thumbnailer() : Thumbnailer(Options{}) {}

Thumbnailer::Thumbnailer(Options options) : state_(std::make_shared<State>()) {
  if (options.maxConcurrent < 1) options.maxConcurrent = 1;
  if (options.maxWaiting < 1) options.maxWaiting = 1;
  state_->options = options;
}

Thumbnailer::~Thumbnailer() = default;

Thumbnailer& Thumbnailer::shared() {
  static Thumbnailer instance;
  return instance;
}

Thumbnailer::Ticket Thumbnailer::thumbnail(std::string bytes, int maxPixelSize, double scale,
                                           Completion done) {
  return state_->add(Request{0, std::move(bytes), maxPixelSize, scale}, std::move(done));
}

Thumbnailer::Ticket Thumbnailer::thumbnailOfFile(std::filesystem::path path, int maxPixelSize,
                                                 double scale, Completion done) {
  return state_->add(Request{0, std::move(path), maxPixelSize, scale}, std::move(done));
}

void Thumbnailer::cancel(Ticket ticket) {
  state_->completions.erase(ticket);
  std::erase_if(state_->waiting, [ticket](const Request& r) { return r.ticket == ticket; });
}

std::size_t Thumbnailer::waitingCount() const { return state_->waiting.size(); }
std::size_t Thumbnailer::runningCount() const { return std::size_t(state_->running); }

}  // namespace ovra::platform::media
