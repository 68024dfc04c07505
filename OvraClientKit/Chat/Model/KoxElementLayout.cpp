/*
 * Measures a message's elements in order and records which of them are shown. stackRich and
 * stackAnswer ask admit about an element, size it by type, write its contentF and append it to the
 * shown list, and they stop at the first refusal. One Tally runs through the whole message:
 * stackAnswer hands its own to stackRich for nested rich text, so nested parts use up the same
 * caps. Laid-out texts and shown parts are kept in the frame under the element's address, so later
 * lookups need the same element objects.
 */
#include "OvraClientKit/Chat/Model/KoxElementLayout.h"

#include <algorithm>
#include <string>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationDataModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

namespace ovra {

using platform::Json;

namespace {

bool isTextLike(const std::string& type) { return type == "text" || type == "a" || type == "tr"; }
bool isPictureLike(const std::string& type) { return type == "img" || type == "video"; }

// Whether one more element of type fits the message's caps; counts it when it does.
bool admit(KoxElementLayout::Tally& tally, const std::string& type) {
  // Once something was left out, nothing later gets in, even if its own cap has room; otherwise
  // the row would show a message with a gap in the middle.
  if (tally.cut) return false;
  const bool row = type == "tr";
  const bool picture = isPictureLike(type) || type == "2" || type == "4";
  // Table rows are held only to their own cap and take nothing from the element count. A picture
  // must fit both the element cap and the picture cap.
  if (row ? tally.tableRows >= KoxRowLimits::kMaxTableRows
          : tally.elements >= KoxRowLimits::kMaxElements ||
                (picture && tally.pictures >= KoxRowLimits::kMaxPictures)) {
    tally.cut = true;
    return false;
  }
  (row ? tally.tableRows : tally.elements) += 1;
  if (picture) ++tally.pictures;
  return true;
}

}  // namespace

// The reference returned points into the record or into parsed, so both must outlive its use.
// parsed stays untouched when the record already has a list.
const std::vector<std::shared_ptr<RichTextMessage>>& KoxElementLayout::richElementsOf(
    const KoxNoxMessage& record, std::vector<std::shared_ptr<RichTextMessage>>& parsed, bool& cut) {
  if (const auto* elements = record.contentListOf<RichTextMessage>()) {
    cut = record.contentCut;
    return *elements;
  }
  const auto message = RichTextMessage::initMessageWithContent(record.contentText());
  parsed = message->elements;
  cut = message->cut;
  return parsed;
}

QSizeF KoxElementLayout::stackRich(KoxMessageFrame& frame,
                                   const std::vector<std::shared_ptr<RichTextMessage>>& elements,
                                   double width, Tally& tally,
                                   std::vector<std::shared_ptr<RichTextMessage>>& shown) {
  double widest = 0;
  double sum = 0;
  for (const auto& element : elements) {
    if (!element) continue;
    if (!admit(tally, element->type)) break;
    QSizeF size(0, 0);
    if (isTextLike(element->type)) {
      const std::size_t left = KoxRowLimits::kMaxMessageTextUnits - tally.textUnits;
      if (left == 0) {
        tally.cut = true;
        break;
      }
      // A text may use the smaller of the per-text cap and what the message has left. With 100
      // units left and a cap of 300 it gets 100, and being shortened by that sets cut, which ends
      // the stack at the next element.
      const std::size_t units = std::min(left, KoxRowLimits::kMaxTextUnits);
      frame.elementUnits_[element.get()] = units;
      auto text = KoxRowTexts::elementText(*element, width, units);
      tally.textUnits += text->text().length();
      if (text->isCut()) tally.cut = true;
      size = text->size();
      frame.elementTexts_[element.get()] = std::move(text);
    } else if (isPictureLike(element->type)) {
      size = QSizeF(width, width);
    }
    // An element of another type gets here with size 0 by 0; it still counts and is still listed
    // as shown.
    ++KoxMessageFrame::work().elements;
    // Only the size carries meaning here: the origin stays at 0, and the heights are summed
    // separately.
    element->contentF = {0, 0, size.width(), size.height()};
    shown.push_back(element);
    widest = std::max(widest, size.width());
    sum += size.height();
  }
  return QSizeF(widest, sum);
}

QSizeF KoxElementLayout::stackAnswer(
    KoxMessageFrame& frame, const std::vector<std::shared_ptr<CombinationMessage>>& elements,
    double m, Tally& tally) {
  double widest = 0;
  double sum = 0;
  for (const auto& element : elements) {
    if (!element) continue;
    const std::string& t = element->type;
    // A rich-text element counts by its parts; any other element counts once.
    if (t == "5" ? tally.cut : !admit(tally, t)) break;
    QSizeF size(0, 0);
    if (t == "2" || t == "4") {
      size = QSizeF(m, m);
    } else if (t == "7") {
      size = QSizeF(m, 40);
    } else if (t == "3") {
      size = QSizeF(247, 85);
    } else if (t == "5") {
      // A rerun of the same row keeps the parse of the same text.
      if (!element->richTextMessage || element->richTextMessage->content != element->text) {
        element->richTextMessage = RichTextMessage::initMessageWithContent(element->text);
      }
      auto& parts = frame.shownParts_[element.get()];
      if (element->richTextMessage) {
        size = stackRich(frame, element->richTextMessage->elements, m, tally, parts);
      }
      // Rich text that yielded no parts has counted nothing yet, so it is counted once as itself.
      // If the caps refused its first part, cut is already set and admit ends the loop here.
      if (parts.empty() && !admit(tally, t)) break;
      // What the reader left out is past this element: nothing after it shows.
      if (element->richTextMessage && element->richTextMessage->cut) tally.cut = true;
    } else if (isHotIssueType(t)) {
      size = hotIssue(*element, m, frame.hotIssueTitleF);
    }
    ++KoxMessageFrame::work().elements;
    element->contentF = {0, 0, size.width(), size.height()};
    frame.shownAnswer_.push_back(element);
    widest = std::max(widest, size.width());
    sum += size.height();
  }
  return QSizeF(widest, sum);
}

bool KoxElementLayout::isHotIssueType(const std::string& type) {
  // The length test comes first, so one-digit types such as "5" never reach type[1]. "17" gives 17
  // and passes, "21" gives 21 and does not.
  if (type.size() != 2 || type[0] < '1' || type[0] > '2') return false;
  const int code = (type[0] - '0') * 10 + (type[1] - '0');
  return code >= 15 && code <= 20;
}

Json KoxElementLayout::hotIssueEntries(const CombinationMessage& element) {
  // A non-empty flat list wins over categories.
  const Json* whole = nullptr;
  if (element.cards.is_array() && !element.cards.empty()) {
    whole = &element.cards;
  } else if (!element.data.empty()) {
    const auto index = element.selectData;
    // An index out of range, a tab beyond the cap, a null tab or topics that are no array leave
    // whole null, and the result is an empty array.
    if (index >= 0 && static_cast<std::size_t>(index) < element.data.size() &&
        static_cast<std::size_t>(index) < KoxRowLimits::kMaxHotIssueTabs &&
        element.data[static_cast<std::size_t>(index)] &&
        element.data[static_cast<std::size_t>(index)]->topics.is_array()) {
      whole = &element.data[static_cast<std::size_t>(index)]->topics;
    }
  }
  if (!whole) return Json::array();
  if (whole->size() <= KoxRowLimits::kMaxHotIssueEntries) return *whole;
  Json kept = Json::array();
  for (std::size_t i = 0; i < KoxRowLimits::kMaxHotIssueEntries; ++i) kept.push_back((*whole)[i]);
  return kept;
}

QSizeF KoxElementLayout::hotIssue(CombinationMessage& element, double m, QRectF& titleF) {
  const bool flat = element.cards.is_array() && !element.cards.empty();
  // The tab strip takes height only when the entries come from categories, matching the choice
  // hotIssueEntries makes.
  const double tabs = !flat && !element.data.empty() ? 29 : 0;
  const Json whole = hotIssueEntries(element);
  const Json page = KoxMessageFrame::getSubIssueItem(whole, element.selectPageData);
  const bool paging = whole.size() >= 6;
  // From six entries on, the title gives up another 73 for the paging control. At m = 300 it may
  // be 274 wide without paging and 201 with it.
  const double maxTitle = m - 26 - (paging ? 73 : 0);
  const QFont& titleFont = KoxRowTexts::medium(16);
  // Measured as shown: a blank title shows the default one, which needs its room.
  const std::string title = KoxMessageFrame::hotIssueTitle(element.text);
  ++KoxMessageFrame::work().texts;
  KoxMessageFrame::work().textUnits +=
      static_cast<std::uint64_t>(QString::fromStdString(title).size());
  // The width is settled first because the height depends on it: a title longer than maxTitle
  // wraps, and its height is then measured at the narrowed width.
  const double titleW =
      std::min(kit::stringext::contentWidthWithFont(title, titleFont, 24), maxTitle);
  const double titleH =
      std::max(kit::stringext::contentHeightWithFont(title, titleFont, titleW), 24.0);
  titleF = QRectF(0, 12, titleW, titleH);
  element.hotSubIssueH.clear();
  double entries = 0;
  for (const Json& entry : page) {
    const std::string shown = KoxMessageFrame::hotIssueShownText(entry);
    ++KoxMessageFrame::work().texts;
    KoxMessageFrame::work().textUnits +=
        static_cast<std::uint64_t>(QString::fromStdString(shown).size());
    const double h =
        shown.empty()
            ? 0
            : KitTextEngine::sizeWithMaxWidth(shown, m, KoxRowTexts::regular(14)).height();
    // An entry up to 22 high gets a row of 38, a taller one 60. An entry without text measures 0
    // and still takes 38, so the list keeps one height per entry of the page.
    element.hotSubIssueH.push_back(h <= 22 ? 38 : 60);
    entries += element.hotSubIssueH.back();
  }
  element.tableViewH = entries;
  // With a title 24 high, tabs, and entries of 38 and 60, the height is 24 + 24 + 29 + 98 = 175.
  return QSizeF(m, 24 + titleH + tabs + entries);
}

}  // namespace ovra
