#include "OvraClientKit/Chat/View/chatBox/NoxEmotionButton.h"

#include <QFont>
#include <QString>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"

namespace ovra {

NoxEmotionButton::NoxEmotionButton(const QRectF& frame) : Button(frame) {
  // The system face has no colour glyphs here; without the colour emoji face next in line
  // many codes fall back to outline glyphs.
  QFont font = platform::FontAliases::shared().systemFont(32);
  font.setFamilies({font.family(), QStringLiteral("Noto Color Emoji")});
  setTitleFont(font);
  setAdjustsImageWhenHighlighted(false);
}

void NoxEmotionButton::setEmotion(std::shared_ptr<const YodEmotion> emotion) {
  emotion_ = std::move(emotion);
  if (!emotion_) return;
  if (!emotion_->code.empty()) {
    bool ok = false;
    const uint point = QString::fromStdString(emotion_->code).toUInt(&ok, 16);
    // A code that is not a valid code point leaves the button empty rather than garbled.
    if (ok && point > 0 && point <= 0x10FFFF && !(point >= 0xD800 && point <= 0xDFFF)) {
      const char32_t cp = point;
      setTitle(QString::fromUcs4(&cp, 1), platform::kControlStateNormal);
    }
    return;
  }
  if (emotion_->face_name.empty()) return;
  const std::string name = "OvraClient.bundle/" + emotion_->face_name;
  if (emotion_->type == "gif") {
    const auto path = platform::ResourceBundle::main().pathForResource(name, "gif");
    if (!path) return;
    auto decoded = platform::media::AnimatedImage::fromFile(*path);
    if (!decoded || decoded->isNull()) return;
    if (!decoded->isAnimated()) {
      setImage(decoded->firstFrame(), platform::kControlStateNormal);
      return;
    }
    // The button draws one still image; the frames play in a view that lets taps through.
    auto view = std::make_unique<platform::ImageView>();
    view->setUserInteractionEnabled(false);
    view->setContentMode(platform::ContentMode::ScaleAspectFit);
    view->setImage(decoded->firstFrame());
    view->setAnimationImages(decoded->frames());
    view->setAnimationDuration(platform::durationFromSeconds(decoded->totalDuration()));
    view->setAnimationRepeatCount(decoded->loopCount());
    view->startAnimating();
    animatedView_ = addSubview(std::move(view));
    setNeedsLayout();
    return;
  }
  setImage(platform::Image::named(QString::fromStdString(name)), platform::kControlStateNormal);
}

void NoxEmotionButton::layoutSubviews() {
  Button::layoutSubviews();
  if (!animatedView_) return;
  // At the picture's own size, centred as the button centres a still face.
  const QSizeF size = animatedView_->image().size().boundedTo(bounds().size());
  animatedView_->setFrame(QRectF(
      QPointF(bounds().center().x() - size.width() / 2, bounds().center().y() - size.height() / 2),
      size));
}

}  // namespace ovra
