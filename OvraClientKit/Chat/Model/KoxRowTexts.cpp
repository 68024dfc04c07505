/*
 * Turns message sources into the styled, laid-out texts that chat rows show. The builders for
 * message, emoji and link texts cap the source's bytes before parsing it and the units afterwards,
 * colour the result, lay it out for the row's width through KoxRowText and record whether anything
 * was cut. Fonts come from one shared cache that has no lock, so the builders belong on the main
 * queue. Two functions return bare strings instead: labelText, a capped text for plain labels, and
 * plainRowText, a row's content without styling or a cap.
 */
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"

#include <map>
#include <utility>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Chat/Model/KoxMentionNames.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "platform/ui/FontAliases.h"

namespace ovra {
namespace {

constexpr const char* kReEdit = "重新编辑";

// Face 0 is the regular font, 1 the medium and any other value the system font. The returned
// reference stays valid while more fonts are added, because std::map never moves its nodes and
// nothing is erased here.
const QFont& cachedFont(int face, double size) {
  static std::map<std::pair<int, double>, QFont> fonts;  // main queue only
  const auto key = std::make_pair(face, size);
  if (auto it = fonts.find(key); it != fonts.end()) return it->second;
  auto& aliases = platform::FontAliases::shared();
  QFont made = face == 0   ? aliases.font("PingFangSC-Regular", size)
               : face == 1 ? aliases.font("PingFangSC-Medium", size)
                           : aliases.systemFont(size);
  return fonts.emplace(key, made).first->second;
}

// A maxUnits of 0 means the default: rowLimit(0) allows 65,536 source bytes and 10,000 units,
// rowLimit(500) the same bytes but 500 units.
KitTextEngine::TextLimit rowLimit(std::size_t maxUnits) {
  return {KoxRowLimits::kMaxTextSourceBytes, maxUnits > 0 ? maxUnits : KoxRowLimits::kMaxTextUnits};
}

// Changes text in place, and leaves it as it was when the record has no extra or the extra names
// nobody.
void colourMentions(platform::AttributedString& text, const KoxNoxMessage& record) {
  // Most texts carry no extra: nothing to parse, and no parse failure to log per row.
  const std::string extraText = record.extraText();
  if (extraText.empty()) return;
  const KoxMentionNames names =
      KoxMentionNames::fromExtra(kitUtils::dictionaryWithJsonString(extraText));
  if (names.empty()) return;
  const QString content = QString::fromStdString(record.contentText());
  names.colour(text, QColor(255, 59, 48), &content);
}

// Each tappable run drawn in colour and underlined, its tap kept.
void underlineInTextColour(platform::AttributedString& text, const QColor& colour) {
  // Held by value, so the loop below walks a fixed list while the runs it names are being changed.
  const auto highlights = text.highlights();
  // One change: each run then costs what it touches, not its paragraph's length.
  text.edits([&](platform::AttributedString& underlined) {
    for (const auto& [range, highlight] : highlights) {
      // Copied whole so that tapAction comes along; the original may be shared, so the new colour
      // goes on the copy only.
      auto shown = std::make_shared<platform::TextHighlight>(*highlight);
      shown->color = colour;
      platform::TextAttributes look;
      look.highlight = std::move(shown);
      look.underline = true;
      underlined.addAttributes(range, look);
    }
  });
}

// A link element: its text, tappable as one run raising the element's target.
platform::AttributedString linkText(const RichTextMessage& element, const QFont& font,
                                    const QColor& colour,
                                    const std::shared_ptr<KitTextTapTarget>& target, bool* cut) {
  // The byte cap comes before the import to bound the parsing, the unit cap after it because
  // markup and entities change the length. cut must not be null; the unit cap only ever sets it to
  // true, so a cut noted by an earlier step is kept.
  platform::AttributedString text = KitTextEngine::importHtml(
      KitTextEngine::capSource(element.content, KoxRowLimits::kMaxTextSourceBytes, cut), cut);
  if (KitTextEngine::capUnits(text, KoxRowLimits::kMaxTextUnits)) *cut = true;
  platform::TextAttributes look;
  look.foregroundColor = colour;
  look.font = font;
  auto h = std::make_shared<platform::TextHighlight>();
  h->color = KitTextEngine::highlightColor();
  h->pressedBackground = QColor(0, 0, 0, static_cast<int>(0.22 * 255));
  // The closure owns a share of the target and its own copy of the address, so a tap still works
  // after the element is gone.
  h->tapAction = [target, url = element.urlPath](platform::TextRange, const QString&) {
    target->raise(std::string(LumvoRouterClickEventUrl), url);
  };
  look.highlight = std::move(h);
  // The length is read after both caps, so the link covers exactly the text that was kept.
  text.addAttributes({0, text.length()}, look);
  return text;
}

}  // namespace

const QFont& KoxRowTexts::regular(double size) { return cachedFont(0, size); }
const QFont& KoxRowTexts::medium(double size) { return cachedFont(1, size); }
const QFont& KoxRowTexts::systemFont(double size) { return cachedFont(2, size); }

// The host's custom colour wins; without one, the sender's text is white and received text a dark
// grey.
QColor KoxRowTexts::textColour(bool isSender) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  const auto colour = isSender ? info->senderText_Color : info->receiveText_Color;
  return colour.value_or(isSender ? QColor(Qt::white) : QColor(40, 39, 36));
}

QColor KoxRowTexts::noticePill() { return QColor(200, 203, 206); }

std::shared_ptr<KoxRowText> KoxRowTexts::messageText(std::string_view text, const QColor& colour,
                                                     double width, const KoxNoxMessage* record,
                                                     std::size_t maxUnits, bool onVisitorBubble) {
  const QFont& font = regular(16);
  // One target serves both the highlights and the finished KoxRowText: showIn gives it the view,
  // and the taps in the text then raise from that view. Handing over a different one would leave
  // the taps without a view.
  auto target = std::make_shared<KitTextTapTarget>();
  bool cut = false;
  platform::AttributedString styled = KitTextEngine::messageText(
      text, font, colour, KitTextEngine::lineHeight(font), target, true, rowLimit(maxUnits), &cut);
  // Both colourings work on the styled text, so they must come before make, which moves it into
  // the layout. Without a record no mentions are coloured.
  if (record) colourMentions(styled, *record);
  if (onVisitorBubble) underlineInTextColour(styled, colour);
  auto made = KoxRowText::make(std::move(styled), KitTextEngine::labelStyle(font), width, target);
  made->setCut(cut);
  return made;
}

// Like messageText, but through the face manager alone: it has no tap target, so nothing in the
// result raises a router event.
std::shared_ptr<KoxRowText> KoxRowTexts::emojiText(std::string_view text, const QColor& colour,
                                                   double width) {
  const QFont& font = regular(16);
  bool cut = false;
  const std::string_view source =
      KitTextEngine::capSource(text, KoxRowLimits::kMaxTextSourceBytes, &cut);
  platform::AttributedString styled =
      NoxFaceManager::transferMessageString(source, font, colour, KitTextEngine::lineHeight(font));
  if (KitTextEngine::capUnits(styled, KoxRowLimits::kMaxTextUnits)) cut = true;
  auto made = KoxRowText::make(std::move(styled), KitTextEngine::labelStyle(font), width);
  made->setCut(cut);
  return made;
}

std::shared_ptr<KoxRowText> KoxRowTexts::recallText(std::string_view text, double width) {
  const QFont& font = regular(12);
  platform::AttributedString styled = NoxFaceManager::transferMessageString(
      text, font, noticePill(), KitTextEngine::lineHeight(font));
  platform::ParagraphStyle centred;
  centred.alignment = platform::TextAlignment::Center;
  platform::TextAttributes look;
  look.font = font;
  look.foregroundColor = QColor(Qt::white);
  look.backgroundColor = noticePill();
  const platform::TextRange whole{0, styled.length()};
  // Replaces the pill colour the text was first made with, so the letters stand out in white on
  // the pill.
  styled.addAttributes(whole, look);
  styled.setParagraphStyle(whole, centred);
  // The range is looked up in the styled string, whose positions can differ from the source's once
  // faces are replaced. The blue is added after the white over the whole text, which would
  // otherwise cover it.
  const platform::TextRange edit = styled.find(QString::fromUtf8(kReEdit));
  if (text.find(kReEdit) != std::string_view::npos && edit.location != platform::kNotFound) {
    platform::TextAttributes blue;
    blue.foregroundColor = QColor(28, 105, 212);
    styled.addAttributes(edit, blue);
  }
  platform::TextLayout::Style style = KitTextEngine::labelStyle(font);
  style.alignment = platform::TextAlignment::Center;
  return KoxRowText::make(std::move(styled), style, width);
}

std::shared_ptr<KoxRowText> KoxRowTexts::elementText(const RichTextMessage& element, double width,
                                                     std::size_t maxUnits) {
  const QColor colour = textColour(false);
  // Every type but "a" is treated as message text, always in the received colour and without a
  // record, so no mentions are coloured.
  if (element.type != "a") return messageText(element.content, colour, width, nullptr, maxUnits);
  const QFont& font = regular(16);
  auto target = std::make_shared<KitTextTapTarget>();
  bool cut = false;
  auto made = KoxRowText::make(linkText(element, font, colour, target, &cut),
                               KitTextEngine::labelStyle(font), width, target);
  made->setCut(cut);
  return made;
}

std::shared_ptr<KoxRowText> KoxRowTexts::systemNotice(std::string_view text, double width) {
  platform::TextLayout::Style style;
  style.font = systemFont(12);
  style.color = QColor(89, 89, 89);
  style.alignment = platform::TextAlignment::Center;
  style.numberOfLines = 0;
  // Cut as a field in a plain label is; a source within the byte cap holds at least as many
  // units as its bytes over 3, so one past it is always cut in units too.
  auto made = KoxRowText::makePlain(labelText(text), style, width);
  // labelText does not report a cut, so its two limits are tested again here. For example, 10,000
  // Chinese characters of three bytes each (30,000 bytes) fit exactly, and one more sets the flag.
  // The byte test comes first and spares a huge source the conversion.
  made->setCut(text.size() > KoxRowLimits::kMaxTextSourceBytes ||
               QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size() >
                   static_cast<qsizetype>(KoxRowLimits::kMaxTextUnits));
  return made;
}

std::shared_ptr<KoxRowText> KoxRowTexts::timeText(kit::Date date) {
  platform::TextLayout::Style style;
  style.font = systemFont(12);
  style.color =
      OvraKitCustomInfo::shareCustomInfo()->Chat_time_textColor.value_or(QColor(146, 146, 146));
  style.numberOfLines = 1;
  // Width 0 means unlimited, so the size is that of the whole line and the caller can place it
  // freely.
  return KoxRowText::makePlain(QString::fromStdString(kit::dateext::chatTimeInfo(date)), style, 0);
}

std::shared_ptr<KoxRowText> KoxRowTexts::cutNotice(bool isSender, double width) {
  const QFont& font = regular(12);
  QColor colour = textColour(isSender);
  colour.setAlphaF(0.7);
  platform::TextAttributes look;
  look.font = font;
  look.foregroundColor = colour;
  platform::TextLayout::Style style = KitTextEngine::labelStyle(font);
  return KoxRowText::make(
      platform::AttributedString(QString::fromUtf8(KoxRowLimits::kCutNotice), look), style, width);
}

// Returns at most kMaxTextUnits units: Tail keeps the beginning, any other cut keeps both ends
// around an ellipsis.
QString KoxRowTexts::labelText(std::string_view text, LabelCut cut) {
  const auto cap = static_cast<qsizetype>(KoxRowLimits::kMaxTextUnits);
  // With a cap of 10,000 each end gets 4,999 units, so a middle cut has at most 9,999 with its
  // ellipsis.
  const qsizetype half = (cap - 1) / 2;  // each end of a middle cut, around its "…"
  const auto utf16 = [](std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  };
  // The first or last n units of s, never splitting a surrogate pair.
  const auto first = [](const QString& s, qsizetype n) {
    // A low surrogate at n means its high half sits at n - 1, so the cut moves one unit back and
    // drops the pair. The size test before it keeps at(n) in range.
    return s.size() <= n ? s : s.left(s.at(n).isLowSurrogate() ? n - 1 : n);
  };
  const auto last = [](const QString& s, qsizetype n) {
    if (s.size() <= n) return s;
    // Here the cut moves forward instead: a low surrogate at the start has lost its high half and
    // is left out.
    const qsizetype from = s.size() - n;
    return s.mid(s.at(from).isLowSurrogate() ? from + 1 : from);
  };
  const auto middleCut = [&](const QString& begin, const QString& end) {
    return first(begin, half) + QChar(0x2026) + last(end, half);
  };
  if (text.size() <= KoxRowLimits::kMaxTextSourceBytes) {
    QString whole = utf16(text);
    if (whole.size() <= cap) return whole;
    return cut == LabelCut::Tail ? first(whole, cap) : middleCut(whole, whole);
  }
  // Longer sources hold more units than the cap (at most 4 bytes a character, 3 a unit): only
  // the bytes each end needs are read.
  if (cut == LabelCut::Tail) {
    // Even at three bytes a unit, 65,536 bytes give over 21,800 units, so the unit cap still
    // decides where the text ends.
    return first(utf16(KitTextEngine::capSource(text, KoxRowLimits::kMaxTextSourceBytes, nullptr)),
                 cap);
  }
  const std::size_t endBytes = KoxRowLimits::kMaxTextSourceBytes / 2;
  // Cannot wrap below zero, since the source is longer than 65,536 bytes here. Each end reads
  // 32,768 bytes, at least about 10,900 units, well over the 4,999 it keeps.
  std::size_t from = text.size() - endBytes;
  // Past the continuation bytes of a character the cut went into.
  while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) ++from;
  return middleCut(utf16(KitTextEngine::capSource(text, endBytes, nullptr)),
                   utf16(text.substr(from)));
}

// Tries the content as rich text elements, then as a robot answer, and otherwise strips the markup
// from the content text.
std::string KoxRowTexts::plainRowText(const KoxNoxMessage& record) {
  if (const auto* elements = record.contentListOf<RichTextMessage>()) {
    std::string out;
    for (const auto& e : *elements) {
      // Text and link elements are joined without a separator; other types and null entries add
      // nothing.
      if (e && (e->type == "text" || e->type == "a")) out += e->content;
    }
    return out;
  }
  if (const auto* answer = record.contentListOf<CombinationMessage>()) {
    std::string out;
    for (const auto& e : *answer) {
      if (!e) continue;
      const std::string part =
          e->type == "5" ? KitTextEngine::plainTextOfHtml(e->text).toStdString() : e->text;
      if (e->type == "5" || e->type == "15" || e->type == "20") {
        // The line break goes only between two non-empty parts, so an element without text leaves
        // no blank line.
        if (!out.empty() && !part.empty()) out += "\n";
        out += part;
      }
      // Cards are listed for every element type, including those whose own text was passed over. A
      // type "5" element with text "Hi" and the card "A" gives "Hi", then "· A" on the next line.
      for (const auto& card : e->cards) {
        if (card.is_string()) out += "\n· " + card.get<std::string>();
      }
    }
    return out;
  }
  return KitTextEngine::plainTextOfHtml(record.contentText()).toStdString();
}

}  // namespace ovra
