/*
 * Plays one clip in a black view that a tap closes. The constructor links a media player to a
 * child output view and starts playback before anything is on screen; presentFromVideoView then
 * places the view in a container and animates the band open. Dismissal restores the status bar,
 * tells the delegate, fades, and ends in releasePlayer, which the destructor runs as well. That
 * release drops both the player and its output view, so a new presentation needs a new object.
 */
#include "OvraClientKit/Chat/Tool/operationVideoPlay/NoxAVPlayer.h"

#include <QString>
#include <utility>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/media/audio/AudioOutput.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ovra {

NoxAVPlayer::NoxAVPlayer(const std::string& url,
                         std::unique_ptr<platform::media::AudioOutput> output)
    : View(QRectF()) {
  setBackgroundColor(Qt::black);
  player_ = std::make_unique<platform::media::MediaPlayer>(
      output ? std::move(output) : platform::media::AudioOutput::makeDefault());
  auto layer = std::make_unique<platform::media::VideoOutputView>();
  // Resize fills the frame without keeping the clip's own aspect; the band's shape comes from the
  // source view instead.
  layer->setVideoGravity(platform::media::VideoGravity::Resize);
  // Touches must pass through the picture for this view's tap recognizer to get them.
  layer->setUserInteractionEnabled(false);
  layer->setPlayer(player_.get());
  playerLayer_ = addSubview(std::move(layer));
  if (auto source = platform::media::MediaSource::fromPathOrUrl(url)) {
    player_->setSource(std::move(*source));
  }
  player_->play();
  addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this] { dismissAnimated(true, {}); }));
  // Stays on the last frame; the owner decides what an end means.
  player_->setEndHandler([this] { playerItemDidPlayToEndTimeNotification(); });
}

NoxAVPlayer::~NoxAVPlayer() { releasePlayer(); }

platform::Button* NoxAVPlayer::topBtn() {
  if (!topBtn_) {
    auto button = std::make_unique<platform::Button>();
    button->setImage(kitUtils::kitImage("MMVideoPreviewPlay"));
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    button->sizeToFit();
    // Centred on the screen, not in this view: a 60 by 60 button on a 400 by 800 screen lands at
    // 170, 370.
    const QSizeF own = button->bounds().size();
    const QSizeF screen = platform::ScreenProfile::main().size();
    button->setFrame(QRectF(screen.width() / 2 - own.width() / 2,
                            screen.height() / 2 - own.height() / 2, own.width(), own.height()));
    topBtn_ = std::move(button);
  }
  return topBtn_.get();
}

platform::Button* NoxAVPlayer::backBtn() {
  if (!backBtn_) {
    auto button = std::make_unique<platform::Button>();
    button->setImage(kitUtils::kitImage("navi_back"));
    button->setCornerRadius(5);
    button->setClipsToBounds(true);
    button->sizeToFit();
    button->setFrame(QRectF(QPointF(30, 20), button->bounds().size()));
    backBtn_ = std::move(button);
  }
  return backBtn_.get();
}

void NoxAVPlayer::presentFromVideoView(platform::View* fromView, platform::View* container,
                                       bool animated, std::function<void()> playEnd) {
  const QSizeF screen = platform::ScreenProfile::main().size();
  const double W = screen.width();
  const double H = screen.height();
  if (!container) {
    platform::Window* key = platform::Application::shared().keyWindow();
    platform::ViewController* root = key ? key->rootViewController() : nullptr;
    container = root ? root->view() : (key ? &key->rootView() : nullptr);
  }
  toContainerView_ = container;
  fromView_ = fromView;
  if (container) container->addSubview(static_cast<platform::View*>(this));
  const QSizeF from = fromView ? fromView->bounds().size() : QSizeF();
  // The source's aspect at the screen's width; a source of no width gives a band of none.
  const double h = from.width() > 0 ? from.height() * W / from.width() : 0;
  // The view ends at the band's lower edge. On a 400 by 800 screen a 100 by 50 source gives h =
  // 200, so the view is 500 high and the picture runs from 300 to 500.
  setFrame(QRectF(0, 0, W, H - (H / 2 - h / 2)));
  setAlpha(0);
  View::animate(animated ? kAnimationDuration : platform::Duration::zero(), [&] {
    playerLayer_->setFrame(QRectF(0, H / 2 - h / 2, W, h));
    setAlpha(1);
  });
  auto& app = platform::Application::shared();
  // Read before the bar is hidden, since dismissAnimated puts this value back.
  fromNavigationBarHidden_ = app.isStatusBarHidden();
  app.setStatusBarHidden(true, animated);
  if (playEnd) playEnd_ = std::move(playEnd);
}

void NoxAVPlayer::dismissAnimated(bool animated, std::function<void()> completion) {
  platform::Application::shared().setStatusBarHidden(fromNavigationBarHidden_, animated);
  if (auto d = delegate_.lock()) d->closePlayerViewAction();
  // The view may be destroyed while the fade runs; the guard is then null and only completion is
  // called, the destructor having released the player.
  QPointer<NoxAVPlayer> self(this);
  View::animate(
      animated ? kAnimationDuration : platform::Duration::zero(), platform::Duration::zero(),
      platform::kViewAnimationOptionBeginFromCurrentState, [this] { setAlpha(0); },
      [self, completion = std::move(completion)](bool) {
        if (self) self->releasePlayer();
        if (completion) completion();
      });
}

void NoxAVPlayer::playerItemDidPlayToEndTimeNotification() {
  if (playEnd_) playEnd_();
}

void NoxAVPlayer::playerItemDidPlayToEndTime() {
  if (player_) player_->seek(0);
}

// Can run twice, as after a dismissal and again in the destructor: each part is skipped once its
// pointer is null or the superview gone.
void NoxAVPlayer::releasePlayer() {
  if (player_) {
    player_->cancelPendingSeeks();
    player_->pause();
  }
  if (superview()) removeFromSuperview();
  if (playerLayer_) {
    // The output view was given the raw player pointer, so it is detached before the player is
    // destroyed.
    playerLayer_->setPlayer(nullptr);
    playerLayer_->removeFromSuperview();
    playerLayer_ = nullptr;
  }
  if (player_) {
    player_->setEndHandler({});
    player_->clear();
  }
  player_.reset();
}

}  // namespace ovra
