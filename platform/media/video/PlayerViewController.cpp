/*
 * Builds the player screen in code and keeps its controls in step with a MediaPlayer. viewDidLoad
 * makes the views, hooks up the handlers and then loads the source; appearing starts playback and
 * disappearing pauses it. Status changes, the end, a 250 ms tick and taps all lead to
 * refreshControls, which reads the player afresh, so the screen keeps no playback state of its
 * own. The view members are plain pointers into the view tree and stay null until viewDidLoad.
 */
#include "platform/media/video/PlayerViewController.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "platform/media/audio/AudioOutput.h"
#include "platform/media/video/MediaPlayer.h"
#include "platform/media/video/VideoOutputView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::platform::media {
namespace {

constexpr double kBarHeight = 44;
constexpr double kButtonSide = 44;

// White play (a triangle) and pause (two bars) glyphs, drawn at the screen's scale.
Image glyph(bool pause) {
  // The image is made in device pixels and the painter scaled to match, so the shapes below are
  // given on a 22-point square. At scale 2 that is a 44-pixel image.
  const double scale = ScreenProfile::main().scale();
  const int side = static_cast<int>(std::lround(22 * scale));
  QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(scale, scale);
  p.setPen(Qt::NoPen);
  p.setBrush(Qt::white);
  if (pause) {
    p.drawRoundedRect(QRectF(4, 3, 5, 16), 1, 1);
    p.drawRoundedRect(QRectF(13, 3, 5, 16), 1, 1);
  } else {
    QPainterPath path;
    path.moveTo(5, 3);
    path.lineTo(19, 11);
    path.lineTo(5, 19);
    path.closeSubpath();
    p.drawPath(path);
  }
  p.end();
  Image out(image, scale);
  out.setName(pause ? "pause" : "play");
  return out;
}

// Whole seconds, rounded down, as minutes and seconds: 75.9 gives "01:15". There is no hour field,
// so 3600 gives "60:00"; negative times show as "00:00".
QString clockText(double seconds) {
  const int s = std::max(0, static_cast<int>(std::floor(seconds)));
  return QString("%1:%2").arg(s / 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

QFont timeFont() {
  QFont f;
  f.setPixelSize(13);
  return f;
}

}  // namespace

PlayerViewController::PlayerViewController(MediaSource source, std::unique_ptr<AudioOutput> output)
    : source_(std::move(source)), player_(std::make_unique<MediaPlayer>(std::move(output))) {
  setModalPresentationStyle(ModalPresentationStyle::FullScreen);
}

// The video view belongs to the base class's view tree and so outlives player_, a member of this
// class. It must let go of the player here, or it would keep a pointer to a destroyed one. The
// tick is dropped first because its callback uses this.
PlayerViewController::~PlayerViewController() {
  ticks_.reset();
  if (video_) video_->setPlayer(nullptr);
}

void PlayerViewController::loadView() {
  const QSizeF screen = ScreenProfile::main().size();
  auto root = std::make_unique<View>(QRectF(QPointF(0, 0), screen));
  root->setBackgroundColor(Qt::black);
  setView(std::move(root));
}

void PlayerViewController::viewDidLoad() {
  View* root = view();
  video_ = root->addSubview(std::make_unique<VideoOutputView>(root->bounds()));
  video_->setVideoGravity(VideoGravity::ResizeAspect);
  video_->setPlayer(player_.get());

  doneButton_ = root->addSubview(std::make_unique<Button>(QRectF(0, 0, 64, kButtonSide)));
  doneButton_->setTitle("完成");
  doneButton_->setTitleColor(Qt::white);
  QFont doneFont;
  doneFont.setPixelSize(17);
  doneButton_->setTitleFont(doneFont);
  doneButton_->addTarget(kControlEventTouchUpInside,
                         [this](Control&) { dismissViewController(true); });

  bar_ = root->addSubview(std::make_unique<View>(QRectF(0, 0, root->bounds().width(), kBarHeight)));
  bar_->setBackgroundColor(QColor(30, 30, 30, 200));
  bar_->setCornerRadius(10);
  playButton_ = bar_->addSubview(std::make_unique<Button>(QRectF(4, 0, kButtonSide, kBarHeight)));
  playButton_->setImage(glyph(false), kControlStateNormal);
  // The selected state stands for playing, so the button shows what a tap will do: pause while
  // playing, play otherwise.
  playButton_->setImage(glyph(true), kControlStateSelected);
  playButton_->addTarget(kControlEventTouchUpInside, [this](Control&) { togglePlayback(); });
  elapsed_ = bar_->addSubview(std::make_unique<Label>());
  total_ = bar_->addSubview(std::make_unique<Label>());
  for (Label* l : {elapsed_, total_}) {
    l->setFont(timeFont());
    l->setTextColor(Qt::white);
    l->setTextAlignment(TextAlignment::Center);
    l->setText("00:00");
  }
  progress_ = bar_->addSubview(std::make_unique<ProgressView>());
  progress_->setProgressTintColor(Qt::white);
  progress_->setTrackTintColor(QColor(255, 255, 255, 90));

  // The handlers capture this without owning it, which works because player_ is a member and goes
  // away with the controller.
  player_->setStatusHandler([this](PlayerStatus) { refreshControls(); });
  player_->setEndHandler([this] { refreshControls(); });
  ticks_ = player_->addPeriodicTimeObserver(std::chrono::milliseconds(250),
                                            [this](double) { refreshControls(); });
  // Set after the handlers, so that no status change of this source is missed.
  player_->setSource(source_);
  refreshControls();
}

// Needs the views from viewDidLoad. The safe area insets keep the button and the bar clear of the
// screen's edges, while the video fills the whole view.
void PlayerViewController::viewDidLayoutSubviews() {
  View* root = view();
  const QRectF b = root->bounds();
  const EdgeInsets safe = ScreenProfile::main().safeAreaInsets();
  video_->setFrame(b);
  doneButton_->setFrame(QRectF(12, safe.top + 4, 64, kButtonSide));
  const double barWidth = b.width() - 24;
  bar_->setFrame(QRectF(12, b.height() - safe.bottom - kBarHeight - 8, barWidth, kBarHeight));
  const double labelWidth = 50;
  elapsed_->setFrame(QRectF(kButtonSide + 4, 0, labelWidth, kBarHeight));
  total_->setFrame(QRectF(barWidth - labelWidth - 8, 0, labelWidth, kBarHeight));
  // The track fills what the labels leave, with a 4-point gap on either side. On a view 375 wide
  // the bar is 351: elapsed ends at 98, the track runs from 102 to 289 and the total starts at
  // 293.
  const double trackX = kButtonSide + 4 + labelWidth + 4;
  progress_->setFrame(QRectF(trackX, kBarHeight / 2 - 1.5, barWidth - labelWidth - 12 - trackX, 3));
}

void PlayerViewController::viewDidAppear(bool) { player_->play(); }

void PlayerViewController::viewWillDisappear(bool) { player_->pause(); }

void PlayerViewController::togglePlayback() {
  if (player_->isPlaying()) {
    player_->pause();
  } else {
    // At the end a tap starts again from the beginning.
    if (player_->duration() > 0 && player_->currentTime() >= player_->duration()) {
      // Must come before play(), which would otherwise start from the end position. The duration
      // test above keeps a source that is not ready yet, where both values can be 0, from counting
      // as ended.
      player_->seek(0);
    }
    player_->play();
  }
  refreshControls();
}

void PlayerViewController::refreshControls() {
  // Without the button the other controls do not exist either, as viewDidLoad makes them together.
  if (!playButton_) return;
  playButton_->setSelected(player_->isPlaying());
  const double total = player_->duration();
  const double now = player_->currentTime();
  elapsed_->setText(clockText(now));
  total_->setText(clockText(total));
  // The length is 0 until the source is ready, so the division is guarded and the bar stays empty.
  progress_->setProgress(total > 0 ? now / total : 0);
}

}  // namespace ovra::platform::media
