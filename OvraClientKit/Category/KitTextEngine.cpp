#include "OvraClientKit/Category/KitTextEngine.h"

#include <QFontMetricsF>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextAttachment.h"

namespace ovra {
namespace {

constexpr std::string_view kBundlePrefix = "OvraClient.bundle/";
constexpr char16_t kObjectReplacement = 0xFFFC;

QString qText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

const platform::Regex& KitTextEngine::emojiPattern() {
  static const platform::Regex pattern = *platform::Regex::make(
      R"(\[[a-zA-Z0-9\/\x{4e00}-\x{9fa5}]+\])", platform::kRegexCaseInsensitive);
  return pattern;
}

platform::AttributedString KitTextEngine::importHtml(std::string_view html) {
  return platform::AttributedString::fromHtml(qText(platform::sanitizeUtf8(html)));
}

QString KitTextEngine::plainTextOfHtml(std::string_view html) {
  QString plain = importHtml(html).string();
  // Pictures of the HTML are never loaded; their placeholders would show as boxes.
  plain.remove(QChar(kObjectReplacement));
  return plain;
}

double KitTextEngine::lineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }

platform::Image KitTextEngine::emojiImage(std::string_view faceName) {
  const platform::Image picture = platform::Image::named(qText(kBundlePrefix) + qText(faceName));
  if (picture.isNull()) return picture;
  return picture.redrawn(platform::ScreenProfile::main().scale());
}

platform::AttributedString KitTextEngine::emojiAttachment(std::string_view faceName,
                                                          const QFont& font, double lineHeight,
                                                          bool kerned) {
  platform::TextAttachment attachment;
  attachment.image = emojiImage(faceName);
  attachment.bounds = QRectF(0, 0, lineHeight, lineHeight);
  // Bottom on the font's descent: a square one line high then spans the font's line exactly,
  // centred on it, and the line keeps its height (Qt centres middle-aligned objects on half
  // the x-height, which pushes the line down).
  attachment.alignment = platform::TextAttachment::Alignment::Bottom;
  attachment.payload = std::string(faceName);
  platform::TextAttributes attributes;
  attributes.font = font;
  if (kerned) attributes.kern = kEmojiKern;
  return platform::AttributedString::withAttachment(attachment, attributes);
}

int KitTextEngine::replaceEmojiCodes(platform::AttributedString& text, const QFont& font,
                                     double lineHeight, bool kerned) {
  const std::string plain = text.string().toStdString();
  std::vector<std::pair<platform::TextRange, platform::AttributedString>> pictures;
  for (const platform::RegexMatch& match : emojiPattern().matches(plain)) {
    const std::string code = platform::Regex::textOf(plain, match.range());
    if (!NoxFaceManager::customEmotionNamed(code)) continue;
    pictures.emplace_back(match.range(), emojiAttachment(code, font, lineHeight, kerned));
  }
  // From the last to the first, so the earlier ranges stay where they were.
  for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
    text.replaceCharacters(it->first, it->second);
  }
  return static_cast<int>(pictures.size());
}

platform::AttributedString KitTextEngine::measuredText(std::string_view text, const QFont& font) {
  platform::TextAttributes attributes;
  attributes.font = font;
  // The font goes on before the pictures, which carry it themselves: setting a font over a
  // range afterwards would reset their kern.
  platform::AttributedString out(plainTextOfHtml(text), attributes);
  replaceEmojiCodes(out, font, lineHeight(font));
  return out;
}

platform::TextLayout::Style KitTextEngine::labelStyle(const QFont& font) {
  platform::TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = platform::LineBreakMode::CharWrap;
  style.numberOfLines = 0;
  return style;
}

QSizeF KitTextEngine::layoutSize(const platform::AttributedString& text,
                                 const platform::TextLayout::Style& style, double width) {
  platform::TextLayout layout;
  layout.setText(text);
  layout.setStyle(style);
  layout.layout(width);
  return layout.usedSize();
}

QSizeF KitTextEngine::sizeWithMaxWidth(std::string_view text, double width, const QFont& font) {
  return layoutSize(measuredText(text, font), labelStyle(font), width);
}

QSizeF KitTextEngine::plainTextSize(std::string_view text, const QFont& font, double width) {
  platform::TextAttributes attributes;
  attributes.font = font;
  platform::TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = platform::LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  return layoutSize(platform::AttributedString(qText(platform::sanitizeUtf8(text)), attributes),
                    style, width);
}

}  // namespace ovra
