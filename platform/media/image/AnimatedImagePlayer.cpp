/*
 * Plays an animation as a meeting of two events: the shown frame's time running out and the worker
 * bringing back the next frame. Whichever comes last leads to showNext, which hands the frame to
 * the sink, starts the next wait and asks for one more decode. The table of attached players holds
 * the lasting strong reference, while timers and decode results hold weak ones, so erasing an
 * entry ends its animation. Player state and the table belong to the main queue; the decoder works
 * on a worker.
 */
#include "platform/media/image/AnimatedImagePlayer.h"

#include <QObject>
#include <QPointer>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageScaler.h"
#include "platform/media/image/ImageSource.h"
#include "platform/ui/View.h"

namespace ovra::platform::media {
namespace {

// How often a player whose view is off screen looks again.
constexpr auto kHiddenPlayerPoll = std::chrono::milliseconds(250);

std::size_t gFramesDecoded = 0;

// The decoder of one player, used on one worker at a time (a player asks for the next frame
// only once the last one came back).
struct PlayerDecoder {
  std::shared_ptr<const AnimationStream> stream;
  std::optional<ImageSource> source;

  // Opens the source on the first call, so the opening runs on the worker too, and keeps it for
  // later calls. Frames asked for in order let a decoder such as the GIF one go on from its canvas
  // instead of replaying.
  MediaExpected<Image> frame(int index) {
    if (!source) {
      auto opened = stream->bytes ? ImageSource::fromData(*stream->bytes)
                                  : ImageSource::fromFile(stream->file);
      if (!opened) return opened.error();
      source.emplace(std::move(*opened));
    }
    auto decoded = source->imageAtIndex(index, 1.0);
    if (!decoded) return decoded.error();
    return Image(scaledToFit(decoded->uprightPixels(), stream->maxPixelSize), stream->scale);
  }
};

}  // namespace

struct AnimatedImagePlayer::Player : std::enable_shared_from_this<Player> {
  QPointer<QObject> owner;
  std::shared_ptr<const AnimationStream> stream;
  FrameSink sink;
  std::shared_ptr<PlayerDecoder> decoder;
  int shown = 0;
  int passes = 0;
  std::optional<std::pair<int, Image>> next;
  bool decoding = false;
  // The shown frame's time is up; the next frame shows as soon as it is decoded.
  bool due = false;
  Timer timer;

  int count() const { return static_cast<int>(stream->durations.size()); }

  // An owner that is not a View counts as shown as long as it lives. A View needs a window and no
  // hidden view on the way up, itself included.
  bool ownerShown() const {
    const auto* view = qobject_cast<const View*>(owner.data());
    if (!view) return owner != nullptr;
    for (const View* v = view; v; v = v->superview()) {
      if (v->isHidden()) return false;
    }
    return view->window() != nullptr;
  }

  void start() {
    wait(stream->durations[0]);
    decodeNext();
  }

  void wait(double seconds) {
    std::weak_ptr<Player> weak = weak_from_this();
    due = false;
    timer = MainQueue::current().after(durationFromSeconds(seconds), [weak] {
      // The locked pointer keeps the player alive for the whole call, even if the sink detaches
      // its owner.
      if (auto self = weak.lock()) self->timeUp();
    });
  }

  int following() const { return (shown + 1) % count(); }

  void decodeNext() {
    // One decode at a time and one frame in stock, so start, showNext and timeUp can all call this
    // freely. A refusal for a hidden owner is made up for by timeUp, which asks again once the
    // owner is back.
    if (decoding || next || !ownerShown()) return;
    decoding = true;
    const int index = following();
    std::weak_ptr<Player> weak = weak_from_this();
    // The worker's closure shares the decoder, so a decode under way can finish after detach has
    // dropped the player; its result then finds the weak pointer empty and is thrown away.
    asyncThenMain(
        globalQueue(), [decoder = decoder, index] { return decoder->frame(index); },
        [weak, index](MediaExpected<Image> frame) {
          auto self = weak.lock();
          if (!self) return;
          self->decoding = false;
          ++gFramesDecoded;
          if (!frame) {
            Log::warning("OvraMedia", "animation frame undecodable: " + frame.error().message);
            // With no next frame the timer must not fire: timeUp would ask for the same frame once
            // more.
            self->timer.cancel();
            return;
          }
          self->next.emplace(index, std::move(*frame));
          if (self->due) self->showNext();
        });
  }

  void timeUp() {
    if (!ownerShown()) {
      // Off screen: look again later, decoding nothing meanwhile.
      std::weak_ptr<Player> weak = weak_from_this();
      timer = MainQueue::current().after(kHiddenPlayerPoll, [weak] {
        if (auto self = weak.lock()) self->timeUp();
      });
      return;
    }
    due = true;
    if (next) return showNext();
    decodeNext();
  }

  void showNext() {
    auto [index, frame] = std::move(*next);
    // Must be empty before the decodeNext below, which does nothing while a frame is in stock.
    next.reset();
    if (index == 0) ++passes;
    shown = index;
    if (sink && owner) sink(frame);
    // A finite loop ends on its last frame.
    if (stream->loopCount > 0 && passes >= stream->loopCount && following() == 0) {
      due = false;
      return;
    }
    wait(stream->durations[static_cast<std::size_t>(shown)]);
    decodeNext();
  }
};

namespace {

struct AttachedPlayer {
  std::shared_ptr<AnimatedImagePlayer::Player> player;
  QMetaObject::Connection destroyed;
};

std::map<const QObject*, AttachedPlayer>& attachedPlayers() {
  static std::map<const QObject*, AttachedPlayer> attached;  // main queue only
  return attached;
}

}  // namespace

void AnimatedImagePlayer::attach(QObject& owner, const AnimatedImage& image, FrameSink sink) {
  detach(owner);
  const auto& stream = image.stream();
  if (!stream || stream->durations.size() < 2) return;
  auto player = std::make_shared<Player>();
  player->owner = &owner;
  player->stream = stream;
  player->sink = std::move(sink);
  player->decoder = std::make_shared<PlayerDecoder>();
  player->decoder->stream = stream;
  // The handler uses the address as a map key and doesn't touch the object, which is already being
  // destroyed when the signal comes.
  const QObject* key = &owner;
  AttachedPlayer entry;
  entry.player = player;
  entry.destroyed =
      QObject::connect(&owner, &QObject::destroyed, [key] { attachedPlayers().erase(key); });
  attachedPlayers()[key] = std::move(entry);
  player->start();
}

void AnimatedImagePlayer::detach(const QObject& owner) {
  auto it = attachedPlayers().find(&owner);
  if (it == attachedPlayers().end()) return;
  QObject::disconnect(it->second.destroyed);
  attachedPlayers().erase(it);
}

int AnimatedImagePlayer::frameIndexOf(const QObject& owner) {
  auto it = attachedPlayers().find(&owner);
  return it == attachedPlayers().end() ? -1 : it->second.player->shown;
}

std::size_t AnimatedImagePlayer::playingCount() { return attachedPlayers().size(); }

std::size_t AnimatedImagePlayer::framesDecoded() { return gFramesDecoded; }

}  // namespace ovra::platform::media
