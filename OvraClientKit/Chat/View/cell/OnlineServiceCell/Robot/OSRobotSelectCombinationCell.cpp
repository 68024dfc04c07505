/*
 * Turns the JSON elements of a robot message into a title, a strip of tabs and a list of topics.
 * setModelFrame reads the elements by type and fills arrayTitle_, the list behind the table's
 * second section, while the tab strip sits in the first section's single row. selectTitleAction
 * swaps arrayTitle_ for another category's topics and reloads the table. A tapped topic goes to
 * the cell's delegate as text. The strip is one view owned by the cell, so the tab colours and the
 * underline survive each reload.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotSelectCombinationCell.h"

#include <QPointer>
#include <charconv>
#include <cmath>
#include <optional>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Any.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

namespace ovra {
namespace {

using platform::Json;

const QColor kSelectedBlue(24, 144, 255);
constexpr const char* kTabCell = "cell0";
constexpr const char* kTopicCell = "cell1";

// "type" comes as a whole number, any number or a numeric text.
std::optional<long long> elementType(const Json& element) {
  auto it = element.find("type");
  if (it == element.end()) return std::nullopt;
  if (it->is_number_integer()) return it->get<long long>();
  if (it->is_number_float()) {
    const double d = it->get<double>();
    // A cast from a double outside the range of long long is undefined, so infinities, NaN and
    // values beyond 9e18, just under the 64-bit limit, count as no type. A value such as 5.0
    // becomes 5.
    if (!std::isfinite(d) || std::fabs(d) > 9e18) return std::nullopt;
    return static_cast<long long>(d);
  }
  if (it->is_string()) {
    const auto& s = it->get_ref<const std::string&>();
    long long v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Leading digits are enough: "20" and "20x" both give 20. An empty text, a leading space or a
    // number too large for long long gives no type.
    if (ec == std::errc() && end != s.data()) return v;
  }
  return std::nullopt;
}

// Makes a text of whatever value arrives: strings as they are, null as empty, anything else as its
// JSON form, so the number 12 becomes "12".
std::string textOf(const Json& j) {
  if (j.is_string()) return j.get<std::string>();
  if (j.is_null()) return {};
  return j.dump();
}

std::string stringMember(const Json& obj, const char* key) {
  auto it = obj.find(key);
  return it == obj.end() ? std::string() : textOf(*it);
}

// The result points into obj and is valid only while obj lives unchanged. Null covers a missing
// key, a value that is not an array and an obj that is not an object.
const Json* arrayMember(const Json& obj, const char* key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it != obj.end() && it->is_array() ? &*it : nullptr;
}

// The content may hold parsed JSON or its text, and both end as a Json copy. Any other kind of
// content, or text that does not parse, gives nothing.
std::optional<Json> contentJson(const platform::Any& content) {
  if (const auto* j = content.get<Json>()) return *j;
  if (const auto* s = content.get<std::string>()) return platform::parseJsonOptional(*s);
  return std::nullopt;
}

}  // namespace

int OSRobotSelectCombinationCell::tabWidth(std::size_t categories) {
  // Whole-number division, so the tabs may fall short of the 240 points: 3 categories get 80 each,
  // 7 get 34 each and fill 238. Zero is answered first to avoid dividing by it.
  return categories == 0 ? 0 : static_cast<int>(240 / categories);
}

OSRobotSelectCombinationCell::OSRobotSelectCombinationCell(platform::TableViewCellStyle style,
                                                           const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  auto& content = contentView();
  midLine_ = content.addSubview(std::make_unique<platform::View>());
  midLine_->setBackgroundColor(Qt::gray);
  titleLabel_ = content.addSubview(std::make_unique<platform::RichLabel>());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 16));
  titleLabel_->setTextColor(QColor(40, 39, 36));
  tableView_ = content.addSubview(std::make_unique<platform::TableView>());
  tableView_->registerClass<platform::TableViewCell>(QString::fromLatin1(kTabCell));
  tableView_->registerClass<platform::TableViewCell>(QString::fromLatin1(kTopicCell));
  tableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  tableView_->setScrollEnabled(false);
  tableView_->setBackgroundColor(Qt::transparent);
  tableView_->setDataSource(static_cast<platform::TableViewDataSource*>(this));
  tableView_->setDelegate(static_cast<platform::TableViewDelegate*>(this));
  // Made once here and attached to a table row later, in cellForRowAtIndexPath. The underline
  // starts hidden and appears with the first tab.
  selectView_ = std::make_unique<platform::View>(
      QRectF(0, 0, platform::ScreenProfile::main().size().width(), 30));
  selectBtnLine_ = selectView_->addSubview(std::make_unique<platform::View>());
  selectBtnLine_->setBackgroundColor(kSelectedBlue);
  selectBtnLine_->setHidden(true);
}

OSRobotSelectCombinationCell::~OSRobotSelectCombinationCell() {
  // The table belongs to the base class's view tree, which outlives this class's own members. It
  // must therefore stop calling this object, and the strip must leave the inner cell that shows
  // it, before those members are destroyed.
  tableView_->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
  tableView_->setDelegate(static_cast<platform::TableViewDelegate*>(nullptr));
  selectView_->removeFromSuperview();
}

// Replaces the whole list but does not touch the table, so the caller has to call reloadData
// afterwards or the table's row count no longer matches arrayTitle_.
void OSRobotSelectCombinationCell::showTopics(const Json& topics) {
  arrayTitle_.clear();
  for (const auto& t : topics) arrayTitle_.push_back(textOf(t));
}

// Expects to run once per cell, as tab buttons are added to the strip and not taken out again.
// Without a frame, model, message or content it stops after the base class's part and leaves the
// views as they are.
void OSRobotSelectCombinationCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  NoxChatMessageBaseCell::setModelFrame(frame);
  if (!frame || !frame->model() || !frame->model()->message) return;
  const auto& message = *frame->model()->message;
  if (!message.content.hasValue()) return;
  readLabel()->setFrame(frame->unReadLabelF);
  tableView_->setFrame(frame->custContentF);
  const auto json = contentJson(message.content);
  if (json && json->is_array()) {
    for (const auto& element : *json) {
      if (!element.is_object()) continue;
      // An element without a readable type compares unequal to each number below and is passed
      // over, as are types not listed here.
      const auto type = elementType(element);
      if (type == 5) {
        titleLabel_->setFrame(frame->custShareTitleF);
        titleLabel_->setAttributedText(NoxFaceManager::transferMessageString(
            stringMember(element, "text"), titleLabel_->font(), Qt::black, 0));
      } else if (type == 6) {
        const Json* cards = arrayMember(element, "cards");
        // These topics come without categories, so no tabs are made for them. An empty or missing
        // list leaves arrayTitle_ alone.
        if (cards && !cards->empty()) showTopics(*cards);
        tableView_->reloadData();
      } else if (type == 20) {
        selectTitle_ = stringMember(element, "text");
        const Json* data = arrayMember(element, "data");
        // A copy, because the parsed message is gone when this method returns and
        // selectTitleAction still needs the topics of the other categories.
        selectArr_ = data ? *data : Json::array();
        if (!data || data->empty()) continue;
        const int b = tabWidth(data->size());
        QPointer<OSRobotSelectCombinationCell> self(this);
        for (std::size_t k = 0; k < data->size(); ++k) {
          const Json& category = (*data)[k];
          if (k == 0) {
            // The first category is the one chosen at the start: its topics fill the list, its
            // button is blue and the underline lies beneath it.
            const Json* topics = arrayMember(category, "topics");
            if (topics && !topics->empty()) showTopics(*topics);
          }
          auto button =
              std::make_unique<platform::Button>(QRectF(static_cast<double>(k) * b, 0, b, 25));
          // A category that is not an object still gets a button, with a blank title, so that
          // button tags keep matching positions in selectArr_.
          button->setTitle(QString::fromStdString(
              category.is_object() ? stringMember(category, "name") : std::string()));
          button->setTitleColor(k == 0 ? kSelectedBlue : QColor(Qt::black));
          if (k == 0) {
            // One point high at y 26, just below the 25-point buttons. selectTitleAction uses the
            // same numbers, so the two must change together.
            selectBtnLine_->setFrame(QRectF(0, 26, b, 1));
            selectBtnLine_->setHidden(false);
          }
          button->setTag(static_cast<int>(k));
          button->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control& c) {
            if (self) self->selectTitleAction(static_cast<platform::Button&>(c));
          });
          // The strip owns the button and the list keeps a plain pointer for recolouring. The
          // underline is then brought forward again, since the new button was added above it.
          selectBtnArr_.push_back(selectView_->addSubview(std::move(button)));
          selectView_->bringSubviewToFront(selectBtnLine_);
        }
        tableView_->reloadData();
      }
    }
  }
  // Done after the loop because the line's visibility depends on the topics the elements supplied.
  // It lies 5 points under the title's frame, whether or not a title element came.
  const QRectF t = frame->custShareTitleF;
  midLine_->setFrame(QRectF(t.x(), t.bottom() + 5, t.width(), 1));
  midLine_->setHidden(arrayTitle_.empty());
}

void OSRobotSelectCombinationCell::selectTitleAction(platform::Button& button) {
  const int tag = button.tag();
  // The tag is the category's position, given when the button was made. It is checked against
  // selectArr_ before it is used as an index.
  if (tag >= 0 && static_cast<std::size_t>(tag) < selectArr_.size()) {
    const Json* topics = arrayMember(selectArr_[static_cast<std::size_t>(tag)], "topics");
    if (topics && !topics->empty()) showTopics(*topics);
  }
  for (auto* b : selectBtnArr_)
    b->setTitleColor(b->tag() == tag ? kSelectedBlue : QColor(Qt::black));
  // Uses the same count as when the buttons were laid out, so the underline lands under the tapped
  // one: with 3 categories, tag 2 gives x 160 and width 80.
  const int b = tabWidth(selectArr_.size());
  selectBtnLine_->setFrame(QRectF(static_cast<double>(tag) * b, 26, b, 1));
  tableView_->reloadData();
}

int OSRobotSelectCombinationCell::numberOfSectionsInTableView(platform::TableView&) { return 2; }

int OSRobotSelectCombinationCell::numberOfRowsInSection(platform::TableView&, int section) {
  // Section 0 is the single row that carries the tab strip, and section 1 has one row per topic.
  return section == 0 ? 1 : static_cast<int>(arrayTitle_.size());
}

std::unique_ptr<platform::TableViewCell> OSRobotSelectCombinationCell::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const bool tabs = indexPath.section == 0;
  const QString id = QString::fromLatin1(tabs ? kTabCell : kTopicCell);
  auto cell = tableView.dequeueReusableCell<platform::TableViewCell>(id);
  if (!cell)
    cell = std::make_unique<platform::TableViewCell>(platform::TableViewCellStyle::Default, id);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(Qt::transparent);
  if (tabs) {
    // Given as a plain pointer, so the inner cell shows the strip without owning it, and the same
    // strip returns after a reload.
    cell->contentView().addSubview(selectView_.get());
  } else {
    const auto r = static_cast<std::size_t>(indexPath.row);
    auto& label = cell->textLabel();
    // The text is set even for a row past the end, so a reused cell does not keep its former
    // topic.
    label.setText(r < arrayTitle_.size() ? QString::fromStdString(arrayTitle_[r]) : QString());
    label.setFont(platform::FontAliases::shared().systemFont(15));
    label.setTextColor(kSelectedBlue);
  }
  return cell;
}

double OSRobotSelectCombinationCell::heightForRowAtIndexPath(platform::TableView&,
                                                             const platform::IndexPath&) {
  return 30;
}

double OSRobotSelectCombinationCell::heightForHeaderInSection(platform::TableView&, int section) {
  // The 30 points match the label that viewForHeaderInSection makes for section 0. Section 1 has
  // no header view and takes almost no space.
  return section == 0 ? 30 : 0.001;
}

double OSRobotSelectCombinationCell::heightForFooterInSection(platform::TableView&, int) {
  return 0.1;
}

std::unique_ptr<platform::View> OSRobotSelectCombinationCell::viewForHeaderInSection(
    platform::TableView&, int section) {
  if (section != 0) return nullptr;
  auto label = std::make_unique<platform::Label>(QRectF(0, 0, 200, 30));
  label->setText(QString::fromStdString(selectTitle_));
  label->setTextAlignment(platform::TextAlignment::Left);
  label->setBackgroundColor(Qt::transparent);
  return label;
}

void OSRobotSelectCombinationCell::didSelectRowAtIndexPath(platform::TableView&,
                                                           const platform::IndexPath& indexPath) {
  if (indexPath.section != 1) return;
  const auto r = static_cast<std::size_t>(indexPath.row);
  if (r >= arrayTitle_.size()) return;
  // Copied first, so the text stays valid if the delegate's work leads to arrayTitle_ being
  // replaced.
  const std::string topic = arrayTitle_[r];
  if (auto d = longPressDelegate()) d->sendCombinaMessage(topic);
}

}  // namespace ovra
