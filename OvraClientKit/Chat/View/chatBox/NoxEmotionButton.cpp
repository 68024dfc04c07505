#include "OvraClientKit/Chat/View/chatBox/NoxEmotionButton.h"

#include <QFont>
#include <QString>

#include "platform/foundation/ResourceBundle.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"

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
    // Shown still: the button draws one image, so the first decoded frame stands for it.
    const auto path = platform::ResourceBundle::main().pathForResource(name, "gif");
    if (!path) return;
    auto decoded = platform::media::AnimatedImage::fromFile(*path);
    if (decoded && !decoded->isNull()) {
      setImage(decoded->firstFrame(), platform::kControlStateNormal);
    }
    return;
  }
  setImage(platform::Image::named(QString::fromStdString(name)), platform::kControlStateNormal);
}

}  // namespace ovra
