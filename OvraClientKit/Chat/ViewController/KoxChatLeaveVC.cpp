/*
 * Shows a form built from a JSON list of fields, collects the answers and sends them as one JSON
 * object. Loading the view sizes the answer list, then builds the table, the button and a hidden
 * success page, so the fields and the tip must be set before that. Each edit in a cell goes
 * straight into the answer list, which is what the cells are refilled from and what the commit
 * reads. A successful send swaps the form for the success page; a failed one shows a toast and
 * leaves the form as it was. Callbacks into the controller hold it weakly, so it must be owned by
 * a shared_ptr or the buttons do nothing.
 */
#include "OvraClientKit/Chat/ViewController/KoxChatLeaveVC.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveMultilineLineCell.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveSingleLineCell.h"
#include "OvraClientKit/Chat/View/cell/chatLeaveCell/chatLeaveTitleCell.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "platform/foundation/Loose.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Hud.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

constexpr double kTitleRowHeight = 80;
constexpr double kMultilineRowHeight = 110;
// Also the height of rows whose type has no input.
constexpr double kFieldRowHeight = 90;

QString leaveText(const std::string& s) { return QString::fromStdString(s); }

QSizeF screenSize() { return platform::ScreenProfile::main().size(); }
// Height taken off the screen for the bars above the view; with bottomInset() a tall screen loses
// 88 + 34 = 122, others 64.
double topBar() { return platform::ScreenProfile::main().isTall() ? 88 : 64; }
double bottomInset() { return platform::ScreenProfile::main().isTall() ? 34 : 0; }

// Gives every row its own identifier, so a cell is reused only for the row it was made for:
// section 0, row 3 gives "CellId03". The numbers have no separator, which stays unique only while
// the table has a single section.
QString rowIdentifier(const platform::IndexPath& indexPath) {
  return QStringLiteral("CellId%1%2").arg(indexPath.section).arg(indexPath.row);
}

}  // namespace

// Tests the member and not chatLeaveTableView(), which would build a table during destruction if
// the view had never loaded.
KoxChatLeaveVC::~KoxChatLeaveVC() {
  // The root view, and the table in it, go after this object: no call may reach it then.
  if (chatLeaveTableView_) {
    chatLeaveTableView_->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
    chatLeaveTableView_->setDelegate(static_cast<platform::TableViewDelegate*>(nullptr));
  }
}

void KoxChatLeaveVC::viewDidLoad() {
  OvraBaseViewController::viewDidLoad();
  // Comes before the table is built, so there is one empty answer per field when rows are first
  // asked for.
  values_.assign(fieldCount(), QString());
  chatLeaveTableView();
  commitBtn();
  // Built last, so it is added after the table and the button, and stays hidden until
  // showSuccess().
  successView()->setHidden(true);
  cellIdList_.clear();
  platform::BarButtonItem cancel;
  cancel.title = QStringLiteral("取消");
  // The controller holds the bar item and the item holds this closure; a strong pointer here would
  // keep the form alive forever.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  cancel.action = [weak] {
    if (auto self = std::static_pointer_cast<KoxChatLeaveVC>(weak.lock())) self->cancelBtnAction();
  };
  navigationItem().leftBarButtonItems = {cancel};
  if (platform::NavigationController* nav = navigationController()) nav->updateNavigationBar();
}

// Builds the table on first use and returns the same one afterwards. The view owns it; the member
// only points to it.
platform::TableView* KoxChatLeaveVC::chatLeaveTableView() {
  if (chatLeaveTableView_) return chatLeaveTableView_;
  const QSizeF s = screenSize();
  // The last 100 points are left for the button: on a tall screen 812 high the table is 812 - 88 -
  // 34 - 100 = 590 high.
  chatLeaveTableView_ = view()->addSubview(std::make_unique<platform::TableView>(
      QRectF(0, 0, s.width(), s.height() - topBar() - bottomInset() - 100),
      platform::TableViewStyle::Plain));
  chatLeaveTableView_->setBackgroundColor(Qt::white);
  chatLeaveTableView_->setSeparatorStyle(platform::TableViewCellSeparatorStyle::None);
  chatLeaveTableView_->setKeyboardDismissOnDrag(true);
  chatLeaveTableView_->setSectionHeaderHeight(0);
  chatLeaveTableView_->setDataSource(static_cast<platform::TableViewDataSource*>(this));
  chatLeaveTableView_->setDelegate(static_cast<platform::TableViewDelegate*>(this));
  return chatLeaveTableView_;
}

platform::Button* KoxChatLeaveVC::commitBtn() {
  if (commitBtn_) return commitBtn_;
  const QSizeF s = screenSize();
  // Starts 10 points below the table's end; in the same 812 example it covers 600 to 640. Change
  // the 90 here together with the table's 100.
  commitBtn_ = view()->addSubview(std::make_unique<platform::Button>(
      QRectF(20, s.height() - topBar() - bottomInset() - 90, s.width() - 40, 40)));
  commitBtn_->setBackgroundColor(QColor(24, 144, 255));
  commitBtn_->setTitle(QStringLiteral("留言"));
  commitBtn_->setTitleColor(Qt::white);
  commitBtn_->setCornerRadius(4);
  commitBtn_->setClipsToBounds(true);
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  commitBtn_->addTarget(platform::kControlEventTouchUpInside, [weak] {
    if (auto self = std::static_pointer_cast<KoxChatLeaveVC>(weak.lock())) self->commitAction();
  });
  return commitBtn_;
}

// Built once, so leaveTip is read only at that moment and a later change does not reach the label.
platform::View* KoxChatLeaveVC::successView() {
  if (successView_) return successView_;
  const QSizeF s = screenSize();
  const double w = s.width();
  successView_ = view()->addSubview(std::make_unique<platform::View>(
      QRectF(0, topBar(), w, s.height() - topBar() - bottomInset())));
  successView_->setBackgroundColor(Qt::white);
  auto* icon = successView_->addSubview(
      std::make_unique<platform::ImageView>(QRectF((w - 60) / 2, 30, 60, 60)));
  // Half of the 60-point side, which together with clipping makes the icon round.
  icon->setCornerRadius(30);
  icon->setClipsToBounds(true);
  icon->setImage(kitUtils::kitImage("chatLeaveUpSuccessIcon"));
  auto* done =
      successView_->addSubview(std::make_unique<platform::Label>(QRectF(50, 130, w - 100, 30)));
  done->setTextColor(Qt::black);
  done->setTextAlignment(platform::TextAlignment::Center);
  done->setFont(platform::FontAliases::shared().systemFont(18));
  done->setText(QStringLiteral("留言成功"));
  auto* tip =
      successView_->addSubview(std::make_unique<platform::Label>(QRectF(30, 160, w - 60, 30)));
  tip->setTextColor(QColor(148, 150, 155));
  tip->setTextAlignment(platform::TextAlignment::Center);
  tip->setFont(platform::FontAliases::shared().systemFont(16));
  // The service writes "null" when it has no tip.
  tip->setText(kitUtils::isBlankString(leaveTip) ? QString() : leaveText(leaveTip));
  return successView_;
}

// Leaves by the way the form was opened: dismissed when it has no navigation controller, dismissed
// with its stack when it is the root, popped when it was pushed.
void KoxChatLeaveVC::cancelBtnAction() {
  platform::NavigationController* nav = navigationController();
  if (!nav) {
    dismissViewController(true);
    return;
  }
  // As the root of its stack the form goes with the stack.
  if (nav->viewControllers().size() < 2) {
    nav->dismissViewController(true);
    return;
  }
  nav->popViewController(true);
}

// A touch on the view outside the controls puts the keyboard away; there is no window while the
// form is off screen.
void KoxChatLeaveVC::touchesBegan(const Touches&, const platform::TouchEvent&) {
  if (platform::Window* window = viewWindow()) window->endEditing();
}

// Anything but an array counts as no fields, which leaves only the title row and makes the commit
// do nothing.
std::size_t KoxChatLeaveVC::fieldCount() const {
  return leaveMessageFields.is_array() ? leaveMessageFields.size() : 0;
}

// Does no range check: callers keep i below fieldCount().
const platform::Json& KoxChatLeaveVC::field(std::size_t i) const { return leaveMessageFields[i]; }

// The result is both the key in the sent JSON and the name in the required-field toast, so
// changing a fallback label changes what is sent.
QString KoxChatLeaveVC::fieldName(std::size_t i) const {
  const std::string name = platform::loose::textMember(field(i), "name");
  if (!kitUtils::isBlankString(name)) return leaveText(name);
  return platform::loose::textMember(field(i), "type") == "1" ? QStringLiteral("多行留言")
                                                              : QStringLiteral("留言");
}

QString KoxChatLeaveVC::valueOfField(std::size_t i) const {
  return i < values_.size() ? values_[i] : QString();
}

// Grows the list if there are more fields than answers, keeping what was typed; an index past the
// end is ignored.
void KoxChatLeaveVC::setValue(std::size_t i, const QString& text) {
  if (values_.size() < fieldCount()) values_.resize(fieldCount());
  if (i < values_.size()) values_[i] = text;
}

// Row 0 is the title, so field i sits in row i + 1: three fields make four rows.
int KoxChatLeaveVC::numberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(fieldCount()) + 1;
}

std::unique_ptr<platform::TableViewCell> KoxChatLeaveVC::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  const QString id = rowIdentifier(indexPath);
  if (indexPath.row == 0) {
    auto cell = tableView.dequeueReusableCell<chatLeaveTitleCell>(id);
    if (!cell)
      cell = std::make_unique<chatLeaveTitleCell>(platform::TableViewCellStyle::Default, id);
    cell->setTitle(leaveText(welcomContent));
    return cell;
  }
  const auto i = static_cast<std::size_t>(indexPath.row - 1);
  const std::string type = platform::loose::textMember(field(i), "type");
  const std::string name = platform::loose::textMember(field(i), "name");
  const QString must = leaveText(platform::loose::textMember(field(i), "must"));
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // Stores each edit under the field's position, captured by value. The per-row identifier keeps
  // that position right when the cell is reused.
  auto keep = [weak, i](const QString& text) {
    if (auto self = std::static_pointer_cast<KoxChatLeaveVC>(weak.lock())) self->setValue(i, text);
  };
  if (type == "0") {
    auto cell = tableView.dequeueReusableCell<chatLeaveSingleLineCell>(id);
    if (!cell) {
      cell = std::make_unique<chatLeaveSingleLineCell>(platform::TableViewCellStyle::Default, id);
    }
    if (!kitUtils::isBlankString(name)) cell->setCellWithTitle(leaveText(name), must);
    // Taken off before the text is filled in, so a reused cell's earlier handler cannot run for a
    // change the visitor did not make.
    cell->textDidChange = {};
    if (cell->textField()->text() != valueOfField(i)) cell->textField()->setText(valueOfField(i));
    cell->textDidChange = keep;
    return cell;
  }
  // Same steps as the single-line row, with a text view and the index path passed on to the cell.
  if (type == "1") {
    auto cell = tableView.dequeueReusableCell<chatLeaveMultilineLineCell>(id);
    if (!cell) {
      cell =
          std::make_unique<chatLeaveMultilineLineCell>(platform::TableViewCellStyle::Default, id);
    }
    if (!kitUtils::isBlankString(name)) cell->setCellWithTitle(leaveText(name), must, indexPath);
    cell->textDidChange = {};
    if (cell->textView()->text() != valueOfField(i)) cell->textView()->setText(valueOfField(i));
    cell->textDidChange = keep;
    return cell;
  }
  // Types without an input share one identifier, since their blank cells hold nothing tied to a
  // row.
  const QString plain = QStringLiteral("CellId");
  auto cell = tableView.dequeueReusableCell(plain);
  if (!cell)
    cell = std::make_unique<platform::TableViewCell>(platform::TableViewCellStyle::Value1, plain);
  cell->setSelectionStyle(platform::TableViewCellSelectionStyle::None);
  return cell;
}

double KoxChatLeaveVC::heightForRowAtIndexPath(platform::TableView&,
                                               const platform::IndexPath& indexPath) {
  if (indexPath.row == 0) return kTitleRowHeight;
  const auto i = static_cast<std::size_t>(indexPath.row - 1);
  if (i < fieldCount() && platform::loose::textMember(field(i), "type") == "1")
    return kMultilineRowHeight;
  return kFieldRowHeight;
}

// Gathers all answers before sending, so a missing required one stops the commit with nothing
// sent.
void KoxChatLeaveVC::commitAction() {
  if (fieldCount() == 0) return;
  platform::Json payloads = platform::Json::object();
  for (std::size_t i = 0; i < fieldCount(); ++i) {
    const std::string type = platform::loose::textMember(field(i), "type");
    // Rows without an input can hold no answer; checking them would let a required one block every
    // commit.
    if (type != "0" && type != "1") continue;
    const QString name = fieldName(i);
    const QString value = valueOfField(i);
    // Stops at the first gap in field order. Optional fields left empty are still sent, as empty
    // strings.
    if (value.isEmpty() && platform::loose::textMember(field(i), "must") == "1") {
      kit::toast::show(QStringLiteral("%1为必填项").arg(name), nullptr, 1s);
      return;
    }
    payloads[name.toStdString()] = value.toStdString();
  }
  // The reply may come after the form is closed; the success step is then skipped. The failure
  // toast needs no controller and shows regardless.
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  upLoadChatLeaveMessage(
      payloads,
      [weak] {
        if (auto self = std::static_pointer_cast<KoxChatLeaveVC>(weak.lock())) self->showSuccess();
      },
      [](std::int64_t, const std::string&) {
        kit::toast::show(QStringLiteral("提交失败"), nullptr, 2s);
      });
}

// Virtual, so a subclass can replace the send while the checks in commitAction() stay the same.
void KoxChatLeaveVC::upLoadChatLeaveMessage(const platform::Json& payloads, SuccessBlock success,
                                            ErrorBlock error) {
  OnlineEventSendManager::sharedOnlineEventSendManager().upLoadChatLeaveMessageEventWithPayloads(
      payloads, std::move(success), std::move(error));
}

void KoxChatLeaveVC::showSuccess() {
  // Ends editing first, so the keyboard does not stay up over the success page.
  if (platform::Window* window = viewWindow()) window->endEditing();
  chatLeaveTableView()->setHidden(true);
  commitBtn()->setHidden(true);
  successView()->setHidden(false);
}

}  // namespace ovra
