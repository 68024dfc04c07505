/*
 * Turns text with bracketed emoji codes into attributed text that shows pictures. A conversion
 * finds the codes with one pattern and looks each up, brackets included, in a map from display
 * name to picture. That map is built from the stored list when the list is set, or at the first
 * lookup, and stays until the next list. One-picture strings have a second map, which is read and
 * filled only when the caller asks for the cache.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionHelper.h"

#include <QFontInfo>
#include <vector>

#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"

namespace ovra {
namespace {

platform::Regex codePattern() {
  // A fixed pattern: failing to compile it is a programming error.
  return platform::Regex::make(R"(\[[a-zA-Z0-9\x{4e00}-\x{9fa5}]+\])").value();
}

// "%@%.1f": the code and the font's point size with one decimal.
QString cacheKey(const QString& code, const QFont& font) {
  // The platform's fonts are sized in pixels, which are its points.
  const double size = font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
  // Code "[微笑]" at size 16 gives the key "[微笑]16.0", so one code has a separate entry for each
  // size.
  return code + QString::number(size, 'f', 1);
}

}  // namespace

QEmotionHelper::QEmotionHelper() : regularExpression_(codePattern()) {}

QEmotionHelper& QEmotionHelper::sharedEmotionHelper() {
  static QEmotionHelper helper;
  return helper;
}

void QEmotionHelper::setEmotionArray(QEmotion::List emotions) {
  emotionArray_ = std::move(emotions);
  // The old map must go first, because the getter called next returns an existing map as it is.
  cacheTotalImageDictionary_.reset();
  cacheTotalImageDictionary();
}

const std::map<QString, platform::Image>& QEmotionHelper::cacheTotalImageDictionary() {
  if (cacheTotalImageDictionary_) return *cacheTotalImageDictionary_;
  std::map<QString, platform::Image> map;
  for (const auto& emotion : emotionArray_) {
    if (!emotion) continue;
    // The list holds shared items, so a picture loaded here is also seen by other holders of the
    // same item, such as the grid that draws it.
    if (emotion->image.isNull()) emotion->image = platform::Image::named(emotion->identifier);
    if (emotion->image.isNull()) continue;
    // When two items share a display name, the later one with a picture wins.
    map[emotion->displayName] = emotion->image;
  }
  cacheTotalImageDictionary_ = std::move(map);
  return *cacheTotalImageDictionary_;
}

platform::AttributedString QEmotionHelper::attributedStringByText(const QString& text,
                                                                  const QFont& font) {
  return attributedStringByText(text, font, kConverterUsesCache);
}

platform::AttributedString QEmotionHelper::attributedStringByText(const QString& text,
                                                                  const QFont& font,
                                                                  bool useCache) {
  const std::vector<platform::RegexMatch> matches = regularExpression_.matches(text.toStdString());
  platform::AttributedString out(text);
  // From the last to the first, so the earlier ranges stay where they were; one change, so
  // each costs what it touches.
  out.edits([&](platform::AttributedString& edited) {
    for (auto it = matches.rbegin(); it != matches.rend(); ++it) {
      const platform::TextRange range = it->range();
      const QString code =
          text.mid(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length));
      // A code without a picture gives nullopt and keeps its text, so "[abc]" stays readable when
      // no item has that name.
      if (auto piece = obtainAttributedStringByImageKey(code, font, useCache)) {
        edited.replaceCharacters(range, *piece);
      }
    }
  });
  platform::TextAttributes attributes;
  attributes.font = font;
  // The font goes on after the replacements so that it covers plain text and pictures alike, and
  // the length is read only now because replacing codes can change it.
  out.addAttributes({0, out.length()}, attributes);
  return out;
}

std::optional<platform::AttributedString> QEmotionHelper::obtainAttributedStringByImageKey(
    const QString& code, const QFont& font, bool useCache) {
  const QString key = cacheKey(code, font);
  if (useCache) {
    if (auto it = cacheAttributedDictionary_.find(key); it != cacheAttributedDictionary_.end()) {
      return it->second;
    }
  }
  const auto& images = cacheTotalImageDictionary();
  const auto found = images.find(code);
  // A code without a picture is not cached, so it is looked up again next time and is found once a
  // new list supplies it.
  if (found == images.end()) return std::nullopt;
  platform::TextAttributes attributes;
  attributes.font = font;
  platform::AttributedString piece = platform::AttributedString::withAttachment(
      QEmotionAttachment::make(found->second, code, font), attributes);
  if (useCache) cacheAttributedDictionary_[key] = piece;
  return piece;
}

}  // namespace ovra
