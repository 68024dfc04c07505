#include "OvraClientKit/Category/KitTextEngine.h"

#include <QFontMetricsF>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "OvraClientKit/Category/KitTextDetector.h"
#include "OvraClientKit/Category/KitTextPrefix.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/Text.h"
#include "platform/ui/EmojiText.h"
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

QString unitsOf(const QString& text, platform::TextRange range) {
  return text.mid(static_cast<qsizetype>(range.location), static_cast<qsizetype>(range.length));
}

// Link runs by the link attribute alone: a link whose anchor holds markup spans several runs
// of different attributes but is one run of its target. Each target keeps its first run.
std::vector<std::pair<QString, platform::TextRange>> linkRuns(const platform::AttributedString& s) {
  std::vector<std::pair<QString, platform::TextRange>> runs;
  s.enumerateRuns({0, s.length()},
                  [&](platform::TextRange range, const platform::TextAttributes& a) {
                    const QString target = a.link ? *a.link : QString();
                    if (!runs.empty() && runs.back().second.end() == range.location &&
                        runs.back().first == target) {
                      runs.back().second.length += range.length;
                      return;
                    }
                    runs.emplace_back(target, range);
                  });
  std::vector<std::pair<QString, platform::TextRange>> links;
  std::set<QString> seen;
  for (auto& run : runs) {
    if (run.first.isEmpty() || !seen.insert(run.first).second) continue;
    links.push_back(std::move(run));
  }
  return links;
}

void addHighlight(platform::AttributedString& out, platform::TextRange range, std::string event,
                  std::optional<std::string> content,
                  const std::shared_ptr<KitTextTapTarget>& target) {
  auto h = std::make_shared<platform::TextHighlight>();
  h->color = KitTextEngine::highlightColor();
  h->pressedBackground = QColor(0, 0, 0, static_cast<int>(0.22 * 255));
  // Held strongly: the target holds its view weakly, so nothing is kept alive in a circle.
  h->tapAction = [target, event = std::move(event), content = std::move(content)](
                     platform::TextRange, const QString& tapped) {
    if (target) target->raise(event, content ? *content : tapped.toStdString());
  };
  platform::TextAttributes a;
  a.highlight = std::move(h);
  out.addAttributes(range, a);
}

// Emoji typed from the keyboard in the colour face at the size of the pictures beside them:
// as high as a line, on its middle.
void fitFontEmoji(platform::AttributedString& text, const QFont& font, double lineHeight) {
  const auto runs = platform::emojitext::emojiRuns(text.string());
  if (runs.empty()) return;
  const platform::emojitext::EmojiLook emoji = platform::emojitext::emojiLook(font, lineHeight);
  platform::TextAttributes look;
  look.font = emoji.font;
  look.baselineOffset = emoji.baselineOffset;
  text.edits([&](platform::AttributedString& fitted) {
    for (const platform::TextRange& run : runs) fitted.addAttributes(run, look);
  });
}

bool isCatalogueCode(const std::string& code) {
  return NoxFaceManager::customEmotionNamed(code) != nullptr;
}

}  // namespace

QColor KitTextEngine::highlightColor() { return QColor::fromRgbF(0.093, 0.492, 1.0, 1); }

std::string_view KitTextEngine::capSource(std::string_view text, std::size_t maxBytes, bool* cut) {
  if (maxBytes == 0 || text.size() <= maxBytes) return text;
  std::size_t end = maxBytes;
  // Back over continuation bytes to the start of the sequence that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  if (cut) *cut = true;
  return text.substr(0, end);
}

bool KitTextEngine::capUnits(platform::AttributedString& text, std::size_t maxUnits) {
  return KitTextPrefix::keep(text, maxUnits);
}

platform::AttributedString KitTextEngine::messageText(
    std::string_view text, const QFont& font, const QColor& foreColor, double lineHeight,
    const std::shared_ptr<KitTextTapTarget>& target, bool finalFont, TextLimit limit, bool* cut) {
  bool shortened = false;
  platform::AttributedString out =
      importHtml(capSource(text, limit.maxSourceBytes, &shortened), &shortened);
  if (capUnits(out, limit.maxUnits)) shortened = true;
  if (cut) *cut = shortened;
  // Every step below edits the text in many places: as one change each costs what it touches.
  out.edits([&](platform::AttributedString&) {
    const platform::TextRange whole{0, out.length()};
    platform::ParagraphStyle paragraph;
    paragraph.lineBreakMode = platform::LineBreakMode::CharWrap;
    out.setParagraphStyle(whole, paragraph);
    const auto links = linkRuns(out);

    platform::TextAttributes look;
    look.foregroundColor = foreColor;
    look.font = font;
    out.addAttributes(whole, look);
    for (const auto& [link, range] : links) {
      addHighlight(out, range, std::string(LumvoRouterClickEventUrl), link.toStdString(), target);
    }

    std::vector<std::pair<std::string, platform::TextRange>> pictures;
    const QString plain = out.string();
    for (const KitTextDetector::Run& run : KitTextDetector::runs(plain)) {
      switch (run.kind) {
        case KitTextDetector::Kind::Link:
          addHighlight(out, run.range, std::string(LumvoRouterClickEventUrl), std::nullopt, target);
          break;
        case KitTextDetector::Kind::EmojiCode: {
          std::string code = unitsOf(plain, run.range).toStdString();
          if (isCatalogueCode(code)) pictures.emplace_back(std::move(code), run.range);
          break;
        }
        case KitTextDetector::Kind::OrderNumber:
          addHighlight(out, run.range, std::string(LumvoRouterClickEventOrderNumber), std::nullopt,
                       target);
          break;
        case KitTextDetector::Kind::PhoneNumber:
          addHighlight(out, run.range, std::string(LumvoRouterClickEventPhone), std::nullopt,
                       target);
          break;
      }
    }
    // From the last to the first, so the earlier ranges stay where they were.
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
      out.replaceCharacters(it->second, emojiAttachment(it->first, font, lineHeight));
    }
    if (!finalFont) {
      fitFontEmoji(out, font, lineHeight);
      return;
    }
    platform::TextAttributes last;
    last.font = font;
    out.addAttributes({0, out.length()}, last);
    // The font over a picture resets its kern; put it back.
    platform::TextAttributes kern;
    kern.kern = kEmojiKern;
    for (const auto& [index, attachment] : out.attachments()) out.addAttributes({index, 1}, kern);
    fitFontEmoji(out, font, lineHeight);
  });
  return out;
}

const platform::Regex& KitTextEngine::emojiPattern() {
  static const platform::Regex pattern = *platform::Regex::make(
      R"(\[[a-zA-Z0-9\/\x{4e00}-\x{9fa5}]+\])", platform::kRegexCaseInsensitive);
  return pattern;
}

platform::AttributedString KitTextEngine::importHtml(std::string_view html, bool* cut) {
  return platform::AttributedString::fromHtml(qText(platform::sanitizeUtf8(html)), cut);
}

QString KitTextEngine::plainTextOfHtml(std::string_view html) {
  QString plain = importHtml(html).string();
  // Pictures of the HTML are never loaded; their placeholders would show as boxes.
  plain.remove(QChar(kObjectReplacement));
  return plain;
}

double KitTextEngine::lineHeight(const QFont& font) { return QFontMetricsF(font).lineSpacing(); }

platform::Image KitTextEngine::emojiImage(std::string_view faceName) {
  // Redrawn once per face and scale: a text full of emoji codes reuses one picture per face.
  static std::map<std::pair<std::string, double>, platform::Image> redrawn;  // main queue only
  const double scale = platform::ScreenProfile::main().scale();
  auto key = std::make_pair(std::string(faceName), scale);
  if (auto it = redrawn.find(key); it != redrawn.end()) return it->second;
  const platform::Image picture = platform::Image::named(qText(kBundlePrefix) + qText(faceName));
  if (picture.isNull()) return picture;  // not kept: the bundle may be found later
  return redrawn.emplace(std::move(key), picture.redrawn(scale)).first->second;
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
  const QString plain = text.string();
  const std::u16string_view units(reinterpret_cast<const char16_t*>(plain.utf16()),
                                  static_cast<std::size_t>(plain.size()));
  std::vector<std::pair<platform::TextRange, platform::AttributedString>> pictures;
  for (const platform::RegexMatch& match : emojiPattern().matches(units)) {
    const std::string code = unitsOf(plain, match.range()).toStdString();
    if (!NoxFaceManager::customEmotionNamed(code)) continue;
    pictures.emplace_back(match.range(), emojiAttachment(code, font, lineHeight, kerned));
  }
  // From the last to the first, so the earlier ranges stay where they were.
  text.edits([&](platform::AttributedString& replaced) {
    for (auto it = pictures.rbegin(); it != pictures.rend(); ++it) {
      replaced.replaceCharacters(it->first, it->second);
    }
  });
  return static_cast<int>(pictures.size());
}

platform::AttributedString KitTextEngine::measuredText(std::string_view text, const QFont& font) {
  platform::TextAttributes attributes;
  attributes.font = font;
  // The font goes on before the pictures, which carry it themselves: setting a font over a
  // range afterwards would reset their kern.
  platform::AttributedString out(plainTextOfHtml(text), attributes);
  replaceEmojiCodes(out, font, lineHeight(font));
  fitFontEmoji(out, font, lineHeight(font));
  return out;
}

platform::TextLayout::Style KitTextEngine::labelStyle(const QFont& font) {
  platform::TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = platform::LineBreakMode::WordWrap;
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
  platform::TextLayout::Style style;
  style.font = font;
  style.lineBreakMode = platform::LineBreakMode::WordWrap;
  style.numberOfLines = 0;
  platform::TextLayout layout;
  layout.setPlainText(qText(platform::sanitizeUtf8(text)));
  layout.setStyle(style);
  layout.layout(width);
  return layout.usedSize();
}

}  // namespace ovra
