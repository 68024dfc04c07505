/*
 * Computes the rectangles and the height of one chat row from its message and a width. layout()
 * places the avatar and name first, lets a branch chosen by message type place the bubble and its
 * contents, then adds the notice for cut content and takes the row height from what was placed.
 * The texts built on the way are kept in the frame and registered with a shared budget; once
 * released, the getters build them again on demand. Bubble positions depend on the avatar
 * rectangle and on the time and name bands, so the steps cannot be reordered.
 */
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"

#include <QColor>
#include <algorithm>
#include <cmath>
#include <utility>

#include "OvraClientKit/Category/DateCommon.h"
#include "OvraClientKit/Category/KitDate.h"
#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/KoxCustomRowContent.h"
#include "OvraClientKit/Chat/Model/KoxElementLayout.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTextBudget.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/KoxSurveyLayout.h"
#include "OvraClientKit/Chat/Model/KoxSystemNoticeLayout.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextSubTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextTagModel.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {

using platform::Json;
using RichElements = std::vector<std::shared_ptr<RichTextMessage>>;

// What one layout() run hands from step to step. It refers into the model, so it must not outlive
// the call, and layoutCommonStart has to fill S, W, T and N before a branch reads them.
struct KoxMessageFrame::Context {
  const KoxMessageModel& model;
  const KoxNoxMessage& record;
  std::string type;
  bool isSender = false;
  double S = 0;  // the width the row is laid out for
  double W = 0;  // text width limit
  double T = 0;  // time line height
  double N = 0;  // name band height
  // Cleared by the survey layout, so that layoutCommonEnd places no spinner, retry button or read
  // label for it.
  bool reachesEnd = true;
};

namespace {

const QFont& regular(double size) { return KoxRowTexts::regular(size); }
const QFont& systemFont(double size) { return KoxRowTexts::systemFont(size); }

// An empty text takes no room (the engine would give it one line).
QSizeF measure(const std::string& text, double width, const QFont& font) {
  if (text.empty()) return QSizeF(0, 0);
  const std::string_view shown =
      KitTextEngine::capSource(text, KoxRowLimits::kMaxTextSourceBytes, nullptr);
  return KitTextEngine::sizeWithMaxWidth(shown, width, font);
}

// What the layout depends on besides the model and the width: the four avatar and name
// switches and the two text colours.
std::uint64_t lookKey() {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  // The four switches take one bit apiece: visitor portrait and robot portrait alone give 1 + 4 =
  // 5.
  std::uint64_t key = (info->Chat_visitor_portrait_enable ? 1u : 0u) |
                      (info->Chat_visitorName_enable ? 2u : 0u) |
                      (info->Chat_ovraRobot_portrait_enable ? 4u : 0u) |
                      (info->Chat_ovraRobotName_enable ? 8u : 0u);
  const auto rgba = [](const std::optional<QColor>& c) -> std::uint64_t {
    // An unset colour maps to a value one above the 32-bit range, so it cannot be mistaken for a
    // set one, not even for fully transparent black, which is 0.
    return c ? static_cast<std::uint64_t>(c->rgba()) : 0x1'0000'0000u;
  };
  // The product is taken before the xor, so the two colours enter at different places and are not
  // interchangeable; unsigned overflow simply wraps.
  key = key * 0x9E3779B97F4A7C15u ^ rgba(info->senderText_Color);
  key = key * 0x9E3779B97F4A7C15u ^ rgba(info->receiveText_Color);
  return key;
}

std::string entryText(const Json& entry) {
  if (entry.is_string()) return entry.get<std::string>();
  if (entry.is_object()) {
    // The first key that holds a string wins, even if that string is empty; a value of another
    // type is passed over. With a numeric "question" and a "title" of "A" the result is "A".
    for (const char* key : {"question", "text", "title", "name"}) {
      auto it = entry.find(key);
      if (it != entry.end() && it->is_string()) return it->get<std::string>();
    }
  }
  return {};
}

// The first maxUnits UTF-16 units of UTF-8 text, never splitting a character.
std::string firstUtf16Units(const std::string& text, std::size_t maxUnits) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte tells the length of the character. A 4-byte one takes a surrogate pair, hence
    // two units: with a limit of 2, "a" followed by such a character is cut to "a", since 1 + 2
    // exceeds the limit.
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const std::size_t need = bytes == 4 ? 2 : 1;
    if (units + need > maxUnits) break;
    units += need;
    // A last character whose bytes are incomplete must not carry the position past the end of the
    // text.
    at = std::min(text.size(), at + bytes);
  }
  return text.substr(0, at);
}

std::string repliedPreview(const RepliedMessageModel& quoted) {
  switch (quoted.messageType) {
    case 1:
      return quoted.content;
    // No preview text here: layoutRichText gives this type a fixed height of 82 instead of
    // measuring a text.
    case 2:
      return {};
    case 3:
      return "[文件] " + quoted.fileName;
    case 4:
      return "[视频] " + quoted.fileName;
    case 7:
      return "[音频文件]";
    default:
      return "[未知类型]";
  }
}

// Cuts a tag text of 7 or more code points to its first 5 and "...".
std::string shortenTag(const std::string& text) {
  // Counting code points rather than UTF-16 units keeps a surrogate pair from being split. Six
  // points stay as they are, seven become five and the dots.
  const std::u32string points = QString::fromStdString(text).toStdU32String();
  if (points.size() < 7) return text;
  return QString::fromStdU32String(points.substr(0, 5)).toStdString() + "...";
}

constexpr const char* kNoSenderName = "(null)";

// The types makeMessageText can build a text for. layoutText, layoutTextTag and layoutNotice use
// its result without a null check for types named here, so removing one of them needs a change
// there too.
bool hasMessageText(const std::string& type) {
  return type == TypeText || type == TypeUnsupport || type == TypeTextTag || type == TypeRevoke ||
         type == TypeSystem;
}

}  // namespace

KoxMessageFrame::KoxMessageFrame() = default;

// keepText hands the budget a reference to this frame, so the frame has to be withdrawn before it
// is gone.
KoxMessageFrame::~KoxMessageFrame() { KoxRowTextBudget::shared().forget(*this); }

KoxMessageFrame::LayoutWork& KoxMessageFrame::work() {
  // One count shared by all frames, without any locking; layoutWork() hands out a copy of it.
  static LayoutWork counted;  // main queue only
  return counted;
}

KoxMessageFrame::LayoutWork KoxMessageFrame::layoutWork() { return work(); }

// ---------------------------------------------------------------------------------------------

QSizeF KoxMessageFrame::handleImage(QSizeF size) {
  const QSizeF screen = platform::ScreenProfile::main().size();
  // A size without area would divide by zero below; the result is then Qt's invalid size, -1 by
  // -1.
  if (size.width() <= 0 || size.height() <= 0) return {};
  // The 0.16 favours the height branch. On a 400 by 800 screen a 200 by 400 picture compares 0.66
  // with 0.5 and becomes 88 by 176; a 400 by 200 one compares 0.41 with 1 and becomes 152 by 76.
  // The shape is kept in both cases.
  const double s = size.height() / screen.height() + 0.16;
  const double t = size.width() / screen.width();
  if (s > t) {
    return QSizeF(0.22 * screen.height() * size.width() / size.height(), 0.22 * screen.height());
  }
  return QSizeF(0.38 * screen.width(), 0.38 * screen.width() * size.height() / size.width());
}

Json KoxMessageFrame::getSubIssueItem(const Json& items, std::int64_t selectPage) {
  if (!items.is_array()) return Json::array();
  if (items.size() <= kHotIssuePageSize) return items;
  std::size_t start = 0;
  // Pages count from 0, and a page that would start past the end falls back to the first. If a
  // page held 5 entries, 12 entries would put page 2 at 10 with two entries, while page 3 would
  // start at 15 and show page 0.
  if (selectPage > 0 && static_cast<std::size_t>(selectPage) * kHotIssuePageSize < items.size()) {
    start = static_cast<std::size_t>(selectPage) * kHotIssuePageSize;
  }
  const std::size_t end = std::min(items.size(), start + kHotIssuePageSize);
  Json page = Json::array();
  for (std::size_t i = start; i < end; ++i) page.push_back(items[i]);
  return page;
}

std::string KoxMessageFrame::hotIssueEntryText(const Json& entry) { return entryText(entry); }

std::string KoxMessageFrame::hotIssueShownText(const Json& entry) {
  return firstUtf16Units(entryText(entry), KoxRowLimits::kMaxHotIssueQuestionUnits);
}

std::string KoxMessageFrame::hotIssueTitle(const std::string& text) {
  // A blank title is replaced by the default one, which is not subject to the length limit.
  if (kitUtils::isBlankString(text)) return "猜你想问";
  return firstUtf16Units(text, KoxRowLimits::kMaxHotIssueQuestionUnits);
}

// layoutTextTag measures the tag cloud with this configuration, so a view showing the tags needs
// the same one, or its lines will not fit the height reserved in textTagViewF.
platform::TagCloudView::Config KoxMessageFrame::textTagCloudConfig() {
  platform::TagCloudView::Config config;
  config.horizontalSpacing = 8;
  config.verticalSpacing = 8;
  config.contentInsets = platform::EdgeInsets{8, 0, 8, 0};
  config.selectionEnabled = true;
  config.showsVerticalScrollIndicator = false;
  return config;
}

platform::TagCloudView::Style KoxMessageFrame::textTagStyle(const OvraMessageTextSubTagModel& tag) {
  platform::TagCloudView::Style style;
  style.font = regular(12);
  style.textColor = Qt::white;
  style.cornerRadius = 4;
  style.extraSpace = QSizeF(16, 8);
  style.backgroundColor = QColor(16, 162, 243);
  if (!kitUtils::isBlankString(tag.bgColor)) {
    std::string hex = tag.bgColor;
    // The colour may come without its "#": "10A2F3" becomes "#10A2F3", which is the default blue.
    // A colour name such as "red" turns into "#red", does not parse and leaves the default in
    // place.
    if (!hex.empty() && hex.front() != '#') hex.insert(hex.begin(), '#');
    QColor parsed(QString::fromStdString(hex));
    if (parsed.isValid()) {
      // A colour written with an alpha part is made opaque, so a tag's background cannot vanish.
      parsed.setAlphaF(1.0);
      style.backgroundColor = parsed;
    }
  }
  return style;
}

std::string KoxMessageFrame::textTagContent(const std::string& text) {
  // Blank text is returned untouched; otherwise seven spaces would come back as five and "...".
  if (kitUtils::isBlankString(text)) return text;
  return shortenTag(text);
}

std::vector<platform::TagCloudView::Tag> KoxMessageFrame::textTags(
    const OvraMessageTextTagModel& model) {
  std::vector<platform::TagCloudView::Tag> tags;
  for (const auto& sub : model.tags) {
    // The limit counts tags made, so null entries skipped below do not use it up.
    if (tags.size() == kMaxTextTags) break;
    if (!sub) continue;
    platform::TagCloudView::Tag tag;
    tag.text = QString::fromStdString(textTagContent(sub->text));
    tag.style = textTagStyle(*sub);
    // The full text travels along, because the shown one may have been shortened.
    tag.attachment = sub->text;
    tags.push_back(std::move(tag));
  }
  return tags;
}

// ---------------------------------------------------------------------------------------------

void KoxMessageFrame::setModel(std::shared_ptr<KoxMessageModel> model) {
  model_ = std::move(model);
  // The parsed custom content belongs to the old record. layoutCustom makes it once and reuses it
  // when only the width changes, so a new model has to drop it before the layout.
  customContent_.reset();
  layout();
}

void KoxMessageFrame::layoutForWidth(double width) {
  // A width of zero or less leaves the last good one in force.
  if (width > 0) width_ = width;
  // Only the width and the look are compared. A change inside the model, such as a picture size
  // that arrived later, is not noticed here and needs setModel to lay the row out again.
  if (layoutWidth() == laidOutWidth_ && lookKey() == laidOutLook_) return;
  layout();
}

double KoxMessageFrame::layoutWidth() const {
  // Until a width has been given the row is laid out for the whole screen.
  return width_ > 0 ? width_ : platform::ScreenProfile::main().size().width();
}

void KoxMessageFrame::layout() {
  // Without a message nothing is touched: earlier rectangles and texts stay, and so do the width
  // and look they were made for.
  if (!model_ || !model_->message) return;
  Context c{*model_, *model_->message, model_->message->type, model_->isSender};
  laidOutWidth_ = layoutWidth();
  laidOutLook_ = lookKey();
  // Kept texts were made for the old width and colours, and element texts are looked up by element
  // address, so they go before anything new is measured.
  releaseTexts();
  cut_ = false;
  cutNoticeF = QRectF();
  shownRich_.clear();
  shownAnswer_.clear();
  shownParts_.clear();
  elementUnits_.clear();
  plainText_.reset();
  // Has to run before the branches: placeBubble reads the avatar rectangle and the two band
  // heights set here.
  layoutCommonStart(c);
  const std::string& t = c.type;
  if (t == TypeText || t == TypeUnsupport) {
    layoutText(c, c.record.contentText());
  } else if (t == TypeTextTag) {
    layoutTextTag(c);
  } else if (t == TypePic) {
    layoutPicture(c);
  } else if (t == TypeVideo) {
    layoutVideo(c);
  } else if (t == TypeVoice) {
    layoutVoice(c);
  } else if (t == TypeFile) {
    placeBubble(c, 253, 95, 253);
    picViewF = bubbleViewF;
  } else if (t == TypePicText) {
    placeBubble(c, 253, 120, 253);
    picViewF = bubbleViewF;
  } else if (t == TypeCustomFile) {
    layoutCustomFile(c);
  } else if (t == TypeCustom) {
    layoutCustom(c);
  } else if (t == HuvRichText) {
    layoutRichText(c);
  } else if (t == TypeRobotCombination) {
    layoutRobotCombination(c);
  } else if (t == TypeRobotCombinationList) {
    layoutRobotList(c);
  } else if (t == TypeRobotSelectCombination) {
    layoutRobotSelect(c);
  } else if (t == TypeRobotWelcome) {
    placeBubble(c, 260, 460);
    custContentF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + 10, 240, 200);
    custFileNameF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + 230, 240, 210);
  } else if (t == TySystomCombination) {
    placeBubble(c, 260, 230);
    custContentF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + 10, 240, 200);
  } else if (t == TypeSystem) {
    KoxSystemNoticeLayout::layout(*this, c.S);
  } else if (t == TypeRevoke || t == TypeEventQueue) {
    NoticeMetrics metrics;
    metrics.cellMinW = c.isSender ? 20 : 6;
    metrics.topTimeViewH = c.T;
    metrics.topViewToBubbleH = c.N;
    layoutNotice(*model_, metrics, t == TypeEventQueue);
  } else if (t == TypeCommodityCard) {
    bubbleViewF = QRectF(0, 0, c.S, 112);
  } else if (t == TypeCommodityCardDetails) {
    layoutCommodityDetails(c);
  } else if (t == TypeInvestigation) {
    layoutInvestigation(c);
  }
  // Runs after the branch, whose finished bubble it enlarges, and before layoutCommonEnd, which
  // reads the bubble's bottom for the row height.
  layoutCutNotice(c);
  layoutCommonEnd(c);
  if (c.record.showTime) {
    timeText_ = makeTimeText();
    ++work().texts;
  }
  // A frame that holds no built text stays out of the budget, which releaseTexts withdrew it from
  // above.
  if (messageText_ || !elementTexts_.empty() || cutNotice_ || timeText_) keepText();
}

// --- Texts -------------------------------------------------------------------------------

std::shared_ptr<KoxRowText> KoxMessageFrame::makeMessageText() const {
  if (!model_ || !model_->message || !hasMessageText(model_->message->type)) return nullptr;
  const KoxNoxMessage& record = *model_->message;
  // The same limit as W in the layout context, so a text rebuilt after a release breaks its lines
  // as the laid out rectangles expect.
  const double W = layoutWidth() - 140;
  const QColor colour = KoxRowTexts::textColour(model_->isSender);
  std::shared_ptr<KoxRowText> made;
  if (record.type == TypeRevoke) {
    // Until the sender's alias replaces "(null)" in the record, the sender's id stands in.
    std::string shown = record.contentText();
    // The search goes on behind the inserted id, so an id that itself contains "(null)" cannot
    // keep the loop running forever.
    for (std::size_t at = shown.find(kNoSenderName); at != std::string::npos;
         at = shown.find(kNoSenderName, at + record.from.size())) {
      shown.replace(at, std::string_view(kNoSenderName).size(), record.from);
    }
    made = KoxRowTexts::recallText(shown, layoutWidth() - 100);
  } else if (record.type == TypeSystem) {
    // Built at the label's width, so chatLabelF must already be set when this text is made.
    made = KoxRowTexts::systemNotice(record.contentText(), chatLabelF.width());
  } else if (record.type == TypeUnsupport) {
    made = KoxRowTexts::emojiText(record.contentText(),
                                  model_->isSender ? QColor(Qt::white) : QColor(Qt::black), W);
  } else if (record.type == TypeTextTag) {
    const auto tagModel = record.contentAs<OvraMessageTextTagModel>();
    // Without a readable tag model the plain content text is shown instead.
    made = KoxRowTexts::messageText(tagModel ? tagModel->text : record.contentText(), colour, W,
                                    nullptr, 0, model_->isSender);
  } else {
    made = KoxRowTexts::messageText(record.contentText(), colour, W, &record, 0, model_->isSender);
  }
  ++work().texts;
  work().textUnits += made->text().length();
  return made;
}

std::shared_ptr<KoxRowText> KoxMessageFrame::makeElementText(const RichTextMessage& element) const {
  const auto units = elementUnits_.find(&element);
  // Only elements recorded during the last layout have a text. The lookup goes by address, so the
  // caller must pass the very element that was laid out; an equal copy yields null.
  if (units == elementUnits_.end()) return nullptr;
  auto made = KoxRowTexts::elementText(element, layoutWidth() - 140, units->second);
  ++work().texts;
  work().textUnits += made->text().length();
  return made;
}

std::shared_ptr<const KoxRowText> KoxMessageFrame::messageText() const {
  // Null after a release as well as before the first use, so the text is rebuilt here at the same
  // width and the rectangles stay valid. Types without a message text give null.
  if (!messageText_) messageText_ = makeMessageText();
  if (messageText_) keepText();
  return messageText_;
}

std::shared_ptr<const KoxRowText> KoxMessageFrame::elementText(
    const RichTextMessage& element) const {
  // The lookup inserts an empty slot when the element is new, so a failed build has to erase it
  // again.
  auto& kept = elementTexts_[&element];
  if (!kept) kept = makeElementText(element);
  if (!kept) {
    elementTexts_.erase(&element);
    return nullptr;
  }
  keepText();
  return kept;
}

// The returned list lives in shownParts_, which the next layout clears, so the reference must not
// be kept beyond that. An element that was not laid out gets a shared empty list.
const std::vector<std::shared_ptr<RichTextMessage>>& KoxMessageFrame::shownPartsOf(
    const CombinationMessage& element) const {
  static const std::vector<std::shared_ptr<RichTextMessage>> none;
  const auto it = shownParts_.find(&element);
  return it == shownParts_.end() ? none : it->second;
}

std::shared_ptr<const KoxRowText> KoxMessageFrame::cutNoticeText() const {
  if (!cut_) return nullptr;
  if (!cutNotice_) {
    // Made at the text width limit rather than the bubble's width; layoutCutNotice widens the
    // bubble if the notice needs more.
    cutNotice_ = KoxRowTexts::cutNotice(model_ && model_->isSender, layoutWidth() - 140);
  }
  keepText();
  return cutNotice_;
}

const std::string& KoxMessageFrame::plainText() const {
  // Made on first use and kept until the next layout. The optional tells "not made yet" from a row
  // whose plain text is empty.
  if (!plainText_) {
    plainText_ = model_ && model_->message ? KoxRowTexts::plainRowText(*model_->message) : "";
  }
  return *plainText_;
}

std::shared_ptr<KoxRowText> KoxMessageFrame::makeTimeText() const {
  // Both stamps start at the same moment: one remembers the day the text was made on, the other
  // limits how often timeText() asks about it. Callers must have checked that there is a message.
  timeTextMadeAt_ = timeTextCheckedAt_ = kit::millisOf(kit::now());
  return KoxRowTexts::timeText(model_->message->msgDate);
}

std::shared_ptr<const KoxRowText> KoxMessageFrame::timeText() const {
  if (!model_ || !model_->message || !model_->message->showTime) return nullptr;
  // Whether the day turned is asked at most once a minute: a calendar lookup per shown row
  // would cost more than the text.
  constexpr std::int64_t kRecheckMs = 60'000;
  const std::int64_t now = kit::millisOf(kit::now());
  // A text made at 23:59:30 is still returned at 00:00:10, 40 seconds on; at 00:00:40 the minute
  // is over, the days differ and it is made anew.
  if (timeText_ && now - timeTextCheckedAt_ >= kRecheckMs) {
    timeTextCheckedAt_ = now;
    // Compared with the time the text was made, not with the last check, which has just been moved
    // to now.
    if (!kit::dateext::isSameDay(kit::dateFromMillis(timeTextMadeAt_), kit::dateFromMillis(now))) {
      timeText_.reset();
    }
  }
  if (!timeText_) timeText_ = makeTimeText();
  keepText();
  return timeText_;
}

std::size_t KoxMessageFrame::textBytes() const {
  std::size_t bytes = 0;
  for (const auto* text : {&messageText_, &cutNotice_, &timeText_}) {
    if (*text) bytes += (*text)->memoryCost();
  }
  for (const auto& [element, text] : elementTexts_) {
    if (text) bytes += text->memoryCost();
  }
  return bytes;
}

void KoxMessageFrame::keepText() const {
  // The const getters come through here, while the budget wants a frame it may change, hence the
  // cast.
  KoxRowTextBudget::shared().touch(const_cast<KoxMessageFrame&>(*this));
}

// Gives up the built texts but keeps the rectangles and the cut mark, so the getters can rebuild
// what is asked for without a new layout. A text someone still holds lives on through its shared
// pointer.
void KoxMessageFrame::releaseTexts() {
  KoxRowTextBudget::shared().forget(*this);
  messageText_.reset();
  elementTexts_.clear();
  cutNotice_.reset();
  timeText_.reset();
}

void KoxMessageFrame::layoutCutNotice(Context& c) {
  if (messageText_ && messageText_->isCut()) cut_ = true;
  // A bubble without area offers no place for the notice. That includes recall and queue rows,
  // whose bubble has a height of 0.
  if (!cut_ || bubbleViewF.isEmpty()) return;
  const auto notice = cutNoticeText();
  const double h = notice->size().height();
  const double w = std::max(bubbleViewF.width() - 20, notice->size().width());
  // Under the content, inside a bubble grown to hold it; a visitor's bubble keeps its right
  // edge by the avatar.
  const double bubbleW = std::max(bubbleViewF.width(), w + 20);
  if (c.isSender) bubbleViewF.setLeft(bubbleViewF.right() - bubbleW);
  bubbleViewF.setWidth(bubbleW);
  // For a 100 by 60 bubble and a 120 by 14 notice the bubble becomes 140 wide, the notice starts
  // at 56 and ends at 70, and the new height of 60 + 14 + 6 = 80 leaves 10 below it.
  cutNoticeF = QRectF(bubbleViewF.x() + 10, bubbleViewF.bottom() - 4, w, h);
  bubbleViewF.setHeight(bubbleViewF.height() + h + 6);
  // The tagged-text cell draws its bubble at this rect, laid out before the notice.
  if (c.type == TypeTextTag) textTagBubbleViewF = bubbleViewF;
}

void KoxMessageFrame::layoutCommonStart(Context& c) {
  const auto info = OvraKitCustomInfo::shareCustomInfo();
  c.S = layoutWidth();
  c.W = c.S - 140;
  // Without a time line the rectangle is empty and T becomes 0, which moves the whole row up.
  topTimeViewF = c.record.showTime ? QRectF(0, 0, c.S, kTimeLineHeight) : QRectF();
  c.T = topTimeViewF.height();
  const double top = c.T + kCellMargin;
  if (c.isSender) {
    const double avatarX = c.S - 50;
    const bool portrait = info->Chat_visitor_portrait_enable;
    // A hidden portrait still leaves an anchor of no size 10 from the edge, since the bubble is
    // placed from its x. At a width of 375 the avatar starts at 325 and the bare anchor at 365.
    headImageViewF = portrait ? QRectF(avatarX, top, 40, 40) : QRectF(c.S - 10, top, 0, 0);
    if (info->Chat_visitorName_enable) {
      // The name ends 8 before the avatar, or before the anchor when the portrait is hidden: at a
      // width of 375 that is 317 or 357.
      headNameF = QRectF(7, top, avatarX - 15 + (portrait ? 0 : 40), 20);
      c.N = kNameBand;
    } else {
      headNameF = QRectF();
      c.N = 0;
    }
  } else {
    // A hidden portrait shrinks to no size at x = 10, so the name and the bubble move 40 to the
    // left.
    const double a = info->Chat_ovraRobot_portrait_enable ? 40 : 0;
    headImageViewF = QRectF(10, top, a, a);
    if (info->Chat_ovraRobotName_enable) {
      headNameF = QRectF(a + 17, top, c.S - a - 22, 20);
      c.N = kNameBand;
    } else {
      headNameF = QRectF();
      c.N = 0;
    }
  }
}

void KoxMessageFrame::placeBubble(Context& c, double width, double height, double topViewWidth) {
  const double y = c.T + c.N + kCellMargin;
  if (c.isSender) {
    // A visitor's bubble is placed by its right edge, so its final width must be known here;
    // widening it later means moving its left edge too, as layoutCutNotice does.
    const double x = headImageViewF.x() - kHeadToBubble - width;
    bubbleViewF = QRectF(x, y, width, height);
    // topViewWidth has no effect on this side, where the width is fixed at 40.
    topViewF = QRectF(headImageViewF.x() - kTimeShowLength, c.T + kCellMargin, 40, 0);
  } else {
    const double x = headImageViewF.right() + kHeadToBubble;
    bubbleViewF = QRectF(x, y, width, height);
    topViewF = QRectF(x, c.T + kCellMargin, topViewWidth, 0);
  }
}

void KoxMessageFrame::layoutText(Context& c, const std::string& text, double extraWidth) {
  QSizeF size;
  // Types with a message text keep the built object, so drawing uses what was measured. Others,
  // such as the text of a call row, are only measured here.
  if (hasMessageText(c.type)) {
    messageText_ = makeMessageText();
    size = messageText_->size();
  } else {
    size = measure(text, c.W, regular(16));
  }
  const double w = size.width();
  const double h = size.height();
  // The label is 2 wider than the text and has 10 on either side: a text of 100 by 20 gives a 122
  // by 40 bubble with a 102 by 20 label at (10, 10).
  placeBubble(c, w + 22 + extraWidth, h + 20);
  chatLabelF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + (bubbleViewF.height() - h) / 2,
                      w + 2 + extraWidth, h);
}

void KoxMessageFrame::layoutTextTag(Context& c) {
  const auto tagModel = c.record.contentAs<OvraMessageTextTagModel>();
  messageText_ = makeMessageText();
  const QSizeF size = messageText_->size();
  const double w = size.width();
  const double h = size.height();
  // A content that cannot be read as a tag model leaves the list empty, and the row shows its text
  // alone.
  const auto tags = tagModel ? textTags(*tagModel) : std::vector<platform::TagCloudView::Tag>();
  const auto config = textTagCloudConfig();
  const double tagsHeight = platform::TagCloudView::contentHeight(tags, config, c.W);
  double tagsWidth = 0;
  for (const QRectF& t : platform::TagCloudView::tagFrames(tags, config, c.W)) {
    tagsWidth = std::max(tagsWidth, t.right());
  }
  // One bubble around the text and the tags, the tags inset like the text.
  placeBubble(c, std::max(w + 22, tagsWidth + 20), h + 20 + tagsHeight);
  textTagBubbleViewF = bubbleViewF;
  chatLabelF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + 10, w + 2, h);
  // The view keeps the full width the tags were measured at, even in a narrower bubble: at another
  // width they would wrap differently and miss the height reserved.
  textTagViewF = QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + h + 20, c.W, tagsHeight);
}

void KoxMessageFrame::layoutPicture(Context& c) {
  double width = 80;
  double height = 80;
  if (c.model.picType != "gif") {
    const double w0 = c.model.picWidth > 0 ? c.model.picWidth : 150;
    const double h0 = c.model.picHeight > 0 ? c.model.picHeight : 150;
    const float r = static_cast<float>(w0 / h0);
    // The shorter side becomes 150 and the longer one follows, up to 300, after which the shorter
    // one shrinks. 1000 by 500 gives 300 by 150; 1200 by 300 would give 600 by 150 and ends as 300
    // by 75. Unknown sizes count as 150, and a "gif" stays at 80 by 80.
    if (h0 <= w0) {
      height = 150;
      width = r * 150.0;
      if (width > 300) {
        width = 300;
        height = 300.0 / r;
      }
    } else {
      width = 150;
      height = 150.0 / r;
      if (height > 300) {
        height = 300;
        width = r * 300.0;
      }
    }
  }
  placeBubble(c, width, height);
  picViewF = QRectF(bubbleViewF.x(), c.T + 30, width, height);
  const QSizeF badge = measure("待审核", c.W, regular(12));
  const double bw = badge.width() + 10;
  const double bh = badge.height() + 10;
  // The badge goes on the side of the picture away from the avatar, where the row has room.
  const double badgeX = c.isSender ? picViewF.x() - 10 - bw : picViewF.right() + 10;
  aduitStatusViewF = QRectF(badgeX, picViewF.bottom() + 10 - bh, bw, bh);
  // Only received pictures get the two buttons, which share the measured width in equal halves,
  // centred under the picture. The bubble grows by their height, so that the row makes room for
  // them.
  if (!c.isSender) {
    const QSizeF buttons = measure("   不合格    通过   ", c.W, regular(12));
    const double total = buttons.width() + 20;
    const double x = picViewF.center().x() - total / 2;
    const double y = picViewF.bottom() + 20;
    aduitRejectedViewF = QRectF(x, y, total / 2, buttons.height() + 10);
    aduitApprovedViewF = QRectF(x + total / 2, y, total / 2, buttons.height() + 10);
    bubbleViewF.setHeight(bubbleViewF.height() + buttons.height() + 10);
  }
}

void KoxMessageFrame::layoutVideo(Context& c) {
  // The still's shape once a reader has made it (the row is laid out again then), else the
  // picture size the row was given; never a file read here.
  QSizeF size(c.model.stillWidth, c.model.stillHeight);
  // If either side is missing the still is ignored altogether. The fallback sides are always
  // positive, so the division below cannot be by zero.
  if (size.isEmpty()) {
    size = QSizeF(c.model.picWidth > 0 ? c.model.picWidth : 150,
                  c.model.picHeight > 0 ? c.model.picHeight : 150);
  }
  // The width is fixed and the height follows the shape, scaled to 140: a 1920 by 1080 still gives
  // 0.5625 * 140 = 78.75.
  placeBubble(c, 150, size.height() / size.width() * 140);
  picViewF = bubbleViewF;
}

void KoxMessageFrame::layoutVoice(Context& c) {
  // One point of width per 200 units of duration, so 10000 adds 50; a negative duration counts as
  // 0.
  std::int64_t e = std::max<std::int64_t>(c.record.voiceDuration, 0) / 200;
  // Both sides end up with the same limit: at a width of 375 with avatars it is 650 - 375 - 60 =
  // 215 for the visitor and 375 - 100 - 60 = 215 for the other side. On a very narrow row it may
  // be negative and then counts as 0.
  const double cap =
      c.isSender ? 2 * headImageViewF.x() - c.S - 60 : c.S - 2 * headImageViewF.right() - 60;
  e = std::min<std::int64_t>(e, static_cast<std::int64_t>(std::max(cap, 0.0)));
  placeBubble(c, (c.isSender ? 60 : 80) + static_cast<double>(e), 40, 80);
  // 8 points into the bubble, which is T + 40 under a name band; a fixed T + 40 would hang
  // the icon and the length below a bubble that has no name band above it.
  const double y = bubbleViewF.y() + 8;
  if (c.isSender) {
    durationLabelF = QRectF(bubbleViewF.x() + 10, y, 50, 20);
    voiceIconF = QRectF(bubbleViewF.right() - 22, y, 13, 20);
  } else {
    voiceIconF = QRectF(bubbleViewF.x() + 10, y, 13, 20);
    const QFont& system = systemFont(14);
    // The label is sized for "100" whatever the real length is, so its place does not shift with
    // the digits shown.
    const QSizeF label = measure("100", c.W, system);
    durationLabelF =
        QRectF(bubbleViewF.right() - 4 - label.width(), y, label.width(), label.height());
    redViewF =
        QRectF(bubbleViewF.right() + 6, bubbleViewF.y() + bubbleViewF.height() / 2 - 4, 8, 8);
  }
}

void KoxMessageFrame::layoutCustomFile(Context& c) {
  placeBubble(c, 247, 85);
  const QRectF b = bubbleViewF;
  chatLabelF = QRectF(b.x() + 18, b.y(), 247, 85);
  custFilePictureF = QRectF(b.x() + 18, b.y() + 8, 32, 32);
  custFileTypeDescF = QRectF(custFilePictureF.right() + 4, b.y() + 12, 184, 24);
  custFileNameF = QRectF(b.x() + 18, custFileTypeDescF.bottom() + 3, 184, 17);
  custFileTimeF = QRectF(custFileTypeDescF.x(), custFileTypeDescF.bottom() + 5, 184, 16);
  // Starts 48 below the bubble's top and is 36 high, so it ends at 84, just inside the 85 of the
  // bubble.
  aduitRejectedViewF = QRectF(b.x(), custFileTypeDescF.bottom() + 12, 247, 36);
}

void KoxMessageFrame::layoutCustom(Context& c) {
  // Made on the first layout of a model and reused for later widths; setModel clears it.
  if (!customContent_) customContent_ = KoxCustomRowContent::make(c.record, c.isSender);
  if (customContent_->kind == KoxCustomRowContent::Kind::Call) {
    // The extra 20 widens both bubble and label. This type has no kept message text, so layoutText
    // only measures the string.
    layoutText(c, customContent_->hasCallText ? customContent_->callText : "hangup", 20);
    return;
  }
  placeBubble(c, 260, 133);
  const QRectF b = bubbleViewF;
  chatLabelF = QRectF(b.x() + 10, b.y() + 10, 240, 113);
  custShareTitleF = QRectF(b.x() + 10, b.y() + 10, 240, 27);
  // The picture is a square filling what the title leaves: 133 - 37 - 20 = 76. The text column
  // then starts at 96 and is 144 wide, a third of the square's height for the title and two thirds
  // for the content.
  const double s = b.bottom() - custShareTitleF.bottom() - 20;
  custPictureF = QRectF(b.x() + 10, custShareTitleF.bottom() + 11, s, s);
  const double textX = custPictureF.right() + 10;
  const double textW = b.right() - 20 - textX;
  custTitleF = QRectF(textX, custPictureF.y(), textW, s / 3);
  custContentF = QRectF(textX, custPictureF.y() + s / 3, textW, 2 * s / 3);
}

void KoxMessageFrame::layoutRichText(Context& c) {
  RichElements parsed;
  bool readCut = false;
  const RichElements& elements = KoxElementLayout::richElementsOf(c.record, parsed, readCut);
  KoxElementLayout::Tally tally;
  const QSizeF stack = KoxElementLayout::stackRich(*this, elements, c.W, tally, shownRich_);
  // The content may have been shortened while it was read or while it was stacked; either one
  // calls for the notice.
  if (tally.cut || readCut) cut_ = true;
  double q = 0;
  // Emptied first, so that a row without a quote does not keep the preview of an earlier model.
  repliedMessageContent.clear();
  if (auto quoted = c.record.extraAs<RepliedMessageModel>()) {
    repliedMessageContent = repliedPreview(*quoted);
    // The quote sits in a header as wide as the element stack, 10 in from its left edge: at
    // the full text width it would run out of a narrow reply's bubble.
    const double quoteW = std::max(stack.width() - 10, 0.0);
    double contentH;
    // The header height q is the content height plus 47, 34 above it and 13 below: 82 gives 129,
    // 40 gives 87 and 18 gives 65. A change to one number needs the other changed with it.
    if (quoted->messageType == 2) {
      contentH = 82;
      q = 129;
    } else {
      const double h = measure(repliedMessageContent, quoteW, regular(13)).height();
      contentH = h > 24 ? 40 : 18;
      q = h > 24 ? 87 : 65;
    }
    // Relative to the quote header, unlike the rectangles below, which are in row coordinates.
    repliedMessageContentF = QRectF(10, 34, quoteW, contentH);
  }
  placeBubble(c, stack.width() + 20, stack.height() + 20 + q);
  const QRectF b = bubbleViewF;
  // The content is centred in what the header leaves. With a stack 100 high and q at 65 the bubble
  // is 185 high and the content starts 75 below its top.
  richTextContentF = QRectF(b.x() + 10, b.y() + q + (b.height() - q - stack.height()) / 2,
                            stack.width(), stack.height());
  repliedMessageViewF = q > 0 ? QRectF(b.x() + 10, b.y(), stack.width(), q) : QRectF();
}

void KoxMessageFrame::layoutRobotCombination(Context& c) {
  // A record without an answer list keeps this empty size, and the bubble is then just its
  // padding, 20 by 20.
  QSizeF stack(0, 0);
  if (const auto* elements = c.record.contentListOf<CombinationMessage>()) {
    KoxElementLayout::Tally tally;
    stack = KoxElementLayout::stackAnswer(*this, *elements, c.W, tally);
    if (tally.cut) cut_ = true;
  }
  placeBubble(c, stack.width() + 20, stack.height() + 20);
  robotCombinationF =
      QRectF(bubbleViewF.x() + 10, bubbleViewF.y() + (bubbleViewF.height() - stack.height()) / 2,
             stack.width(), stack.height());
}

void KoxMessageFrame::layoutRobotList(Context& c) {
  const double th = measure(c.model.combinationTitle, c.W, regular(16)).height();
  const double sh = measure(c.model.combinationSubTitle, c.W, regular(16)).height();
  const double n = std::max(c.model.combinationNum, 0);
  // The height is the two measured titles, 30 per entry and three gaps of 10: above the title,
  // between the titles and below the entries. An empty title measures 0 and a negative entry count
  // is taken as 0.
  placeBubble(c, c.W + 20, th + sh + n * 30 + 30);
  const QRectF b = bubbleViewF;
  custShareTitleF = QRectF(b.x() + 10, b.y() + 10, c.W, th);
  custTitleF = QRectF(b.x() + 10, b.y() + th + 20, c.W, sh);
  custContentF = QRectF(b.x() + 10, b.y() + th + sh + 20, c.W, n * 30);
}

void KoxMessageFrame::layoutRobotSelect(Context& c) {
  const double th = measure(c.model.combinationTitle, c.W, regular(16)).height();
  const double n = std::max(c.model.combinationNum, 0);
  // Two rows more than there are entries are reserved. With three entries and a title 20 high this
  // is 150 + 20 + 15 = 185, the bubble is 205 high, and the rows run from 40 to 190.
  const double inner = (n + 2) * 30 + th + 15;
  placeBubble(c, 260, inner + 20);
  const QRectF b = bubbleViewF;
  custShareTitleF = QRectF(b.x() + 10, b.y() + 10, 240, th);
  custContentF = QRectF(b.x() + 10, b.y() + th + 20, 240, (n + 2) * 30);
}

void KoxMessageFrame::revokeMessageFrameWithModel(const KoxMessageModel& model,
                                                  const NoticeMetrics& metrics) {
  layoutNotice(model, metrics, false);
}

void KoxMessageFrame::queueMessageFrameWithModel(const KoxMessageModel& model,
                                                 const NoticeMetrics& metrics) {
  layoutNotice(model, metrics, true);
}

void KoxMessageFrame::layoutNotice(const KoxMessageModel& model, const NoticeMetrics& metrics,
                                   bool queue) {
  const double screen = layoutWidth();
  const std::string text = model.message ? model.message->contentText() : std::string();
  double textW = 0;
  // Only a recall notice for the frame's own record keeps its built text, as the getters would
  // return it later. A queue notice or another model's message is measured and not kept.
  if (!queue && model_ && model_->message && model.message == model_->message) {
    messageText_ = makeMessageText();
    textW = messageText_->size().width();
  } else {
    textW = measure(text, screen - 100, regular(12)).width();
  }
  const double width = 2 * metrics.bubblePadding + textW;
  double y = metrics.topTimeViewH + metrics.topViewToBubbleH + metrics.cellMargin;
  // The queue notice sits higher, but never above the row's own top.
  if (queue) y = std::max(0.0, y - 20);
  const double x = model.isSender ? headImageViewF.x() - metrics.headToBubble - width
                                  : headImageViewF.right() + metrics.headToBubble;
  // The bubble has no height and serves as an anchor; the row's height comes from the avatar
  // rectangle set at the end.
  bubbleViewF = QRectF(x, y, width, 0);
  topViewF = QRectF(headImageViewF.x() - metrics.timeShowLength,
                    metrics.topTimeViewH + metrics.cellMargin, 40, metrics.topViewH);
  const double lw = std::min(textW, screen - 100) + 10;
  if (queue) {
    // The label moves 20 left to make room for the 50 wide part after it. At a width of 375 with a
    // text of 100 the label runs from 112.5 to 222.5 and the second part starts at 227.5.
    chatLabelF = QRectF((screen - lw) / 2 - 20, y, lw, 22);
    custTitleF = QRectF((screen - lw) / 2 + lw - 15, y, 50, 22);
  } else {
    chatLabelF = QRectF((screen - lw) / 2, y, lw, 22);
  }
  // The avatar rectangle carries the notice's height into the row; below a name band it must
  // reach the label's bottom, or the label would hang out of its row.
  headImageViewF.setHeight(std::max(22.0, y + 22 - headImageViewF.y()));
}

void KoxMessageFrame::layoutCommodityDetails(Context& c) {
  const auto card = c.record.extraAs<KoxCommodityCardMessage>();
  const bool described = card && !card->descriptions.empty();
  std::size_t lines = card && card->extraInfo.is_array() ? card->extraInfo.size() : 0;
  // Lines beyond the limit are dropped from the height and mark the row as cut, so the notice
  // appears below the card.
  if (lines > KoxRowLimits::kMaxCardExtraInfo) {
    lines = KoxRowLimits::kMaxCardExtraInfo;
    cut_ = true;
  }
  foldAndUnfold = false;
  commodityViewHeightLayout = described ? 98 : 85;
  transportDetailsHeightLayout = static_cast<double>(lines) * 21;
  contentViewTopLayout = c.T + c.N + kCellMargin;
  if (c.isSender) {
    contentViewLeftLayout = 14;
    // The card leaves 14 free at the row's edge and 14 before the avatar, whichever side the
    // avatar is on.
    contentViewWidthLayout = headImageViewF.x() - 28;
  } else {
    contentViewLeftLayout = headImageViewF.right() + 14;
    contentViewWidthLayout = c.S - headImageViewF.right() - 28;
  }
  // The height follows the parts above: a card with a description and three extra lines takes 158
  // + 63 + 20 = 241.
  bubbleViewF = QRectF(contentViewLeftLayout, contentViewTopLayout, contentViewWidthLayout,
                       (described ? 158 : 145) + transportDetailsHeightLayout + 20);
}

void KoxMessageFrame::layoutInvestigation(Context& c) {
  // Must be set before layoutCommonEnd runs, which would otherwise place the sender's activity
  // marks.
  c.reachesEnd = false;
  KoxSurveyLayout::layout(*this, c.record, c.S);
}

void KoxMessageFrame::layoutCommonEnd(Context& c) {
  // Card rows span the row: a spinner or read mark left of them would sit off the screen.
  const bool noActivity =
      c.type == TypeCommodityCard || c.type == TypeCommodityCardDetails || !c.reachesEnd;
  if (c.isSender && !noActivity) {
    // Centred on the bubble's own middle, so a time line or a name above it moves nothing.
    activityF = QRectF(bubbleViewF.x() - 40, bubbleViewF.center().y() - 20, 40, 40);
    // The retry button takes exactly the spinner's place, so the two are not meant to be seen
    // together.
    retryButtonF = activityF;
  }
  // A bubble shorter than the avatar must not cut it off, so the lower of the two bottoms counts.
  double bottom = std::max(bubbleViewF.bottom(), headImageViewF.bottom());
  // A picture keeps its own top, 20 points below the bubble's when no name is shown: the row
  // holds all of it, or it would reach into the next row (and past the list's end).
  if (c.type == TypePic) bottom = std::max(bottom, picViewF.bottom());
  cellHight = bottom + kCellMargin;
  // System notices have their own rule for the height, which replaces the one computed above.
  if (c.type == TypeSystem) cellHight = KoxSystemNoticeLayout::rowHeight(*this);
  // Only a visitor's own message gets the read label, and not if the sender id contains
  // "customer". It ends at the bubble's left edge, level with its bottom.
  if (c.isSender && !noActivity && c.record.from.find("customer") == std::string::npos) {
    unReadLabelF = QRectF(bubbleViewF.x() - 53, bubbleViewF.bottom() - 15, 53, 15);
  }
}

}  // namespace ovra
