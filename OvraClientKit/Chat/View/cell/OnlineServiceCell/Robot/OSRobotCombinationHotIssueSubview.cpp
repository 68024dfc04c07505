/*
 * Shows suggested questions one page at a time, either from a flat list or from the category
 * picked in the bar. The panel keeps no selection of its own: a tap on a category or on the
 * refresh button writes the new index or page to the element in the row's message, lays the row
 * out again and sends a refresh event. setWithModel then reads those values back when the panel is
 * next filled. The title frame must be set before setWithModel, and the row frame and index path
 * before any tap can take effect.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotCombinationHotIssueSubview.h"

#include <QPointer>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Base/MirpSegmentControl.h"
#include "OvraClientKit/Base/MirpSegmentControlDelegate.h"
#include "OvraClientKit/Chat/Model/KoxElementLayout.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowLimits.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotHotSubIssueView.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/ScrollView.h"

namespace ovra {
namespace {

using platform::Json;

const QColor kRefreshBlue(67, 133, 255);

// False for null and for values that are not arrays, so such cards lead to the category branch in
// setWithModel.
bool nonEmptyArray(const Json& j) { return j.is_array() && !j.empty(); }

// The questions the element shows now: the flat list, else the chosen category's topics, as
// many as a row shows (the row's layout measured the same list).
Json currentList(const CombinationMessage& e) { return KoxElementLayout::hotIssueEntries(e); }

}  // namespace

// The category bar keeps its delegate weakly; the panel is owned by the view tree.
class OSRobotCombinationHotIssueSubview::SegmentForwarder : public MirpSegmentControlDelegate {
 public:
  explicit SegmentForwarder(OSRobotCombinationHotIssueSubview* panel) : panel_(panel) {}
  void didClickSegmentedControl(int index) override {
    if (panel_) panel_->didClickSegmentedControl(index);
  }

 private:
  QPointer<OSRobotCombinationHotIssueSubview> panel_;
};

OSRobotCombinationHotIssueSubview::OSRobotCombinationHotIssueSubview(const QRectF& frame)
    : OvraBaseView(frame) {}

OSRobotCombinationHotIssueSubview::~OSRobotCombinationHotIssueSubview() = default;

void OSRobotCombinationHotIssueSubview::setupSubviews() {
  OvraBaseView::setupSubviews();
  setBackgroundColor(Qt::transparent);
  auto& fonts = platform::FontAliases::shared();

  title_ = addSubview(std::make_unique<platform::Label>());
  title_->setText(QStringLiteral("猜你想问"));
  title_->setFont(fonts.font("PingFangSC-Medium", 16));
  title_->setTextColor(QColor(250, 173, 20));
  title_->setNumberOfLines(0);

  icon_ = addSubview(std::make_unique<platform::ImageView>());
  icon_->setImage(NoxChatMessageBaseCell::bundleImage("robotCell_hotIssueHelp"));
  refreshIcon_ = addSubview(std::make_unique<platform::ImageView>());
  refreshIcon_->setImage(NoxChatMessageBaseCell::bundleImage("robotCell_hotIssueRefresh"));

  refreshBtn_ = addSubview(std::make_unique<platform::Button>());
  refreshBtn_->setTitle(QStringLiteral("换一批"));
  refreshBtn_->setTitleFont(fonts.font("PingFangSC-Regular", 12));
  refreshBtn_->setTitleColor(kRefreshBlue);
  // Lets the button's handler find out that the panel has been destroyed.
  QPointer<OSRobotCombinationHotIssueSubview> self(this);
  refreshBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->refreshBtnAction();
  });

  const double screenW = platform::ScreenProfile::main().size().width();
  segmentC_ = addSubview(MirpSegmentControl::mirpSegmentControlWithFrame(
      QRectF(0, 0, screenW, 29), {}, 0, {kRefreshBlue, kRefreshBlue, kRefreshBlue}));
  segmentC_->setBackgroundColor(Qt::white);
  segmentDelegate_ = std::make_shared<SegmentForwarder>(this);
  segmentC_->setDelegate(segmentDelegate_);

  subIssueView_ = addSubview(OvraBaseView::create<OSRobotHotSubIssueView>(QRectF()));
}

Json OSRobotCombinationHotIssueSubview::getSubIssueItem(const Json& items, std::int64_t page) {
  // The row layout measured exactly this page; both must agree.
  return KoxMessageFrame::getSubIssueItem(items, page);
}

// Moves on only if more than one full page remains from the start of the current page. With 12
// questions and pages of five, page 0 leaves 12 and goes to 1, page 1 leaves 7 and goes to 2, and
// page 2 leaves 2 and returns to 0. With exactly 10, page 1 leaves 5 and returns to 0, so no empty
// page is shown. A negative page, or one past the end, also restarts at 0.
std::int64_t OSRobotCombinationHotIssueSubview::reloadSubIssuePage(const Json& items,
                                                                   std::int64_t page) {
  const std::size_t n = items.is_array() ? items.size() : 0;
  const std::size_t size = KoxMessageFrame::kHotIssuePageSize;
  if (n <= size || page < 0) return 0;
  const std::size_t start = static_cast<std::size_t>(page) * size;
  // start >= n is tested first because n - start is unsigned and would wrap round to a huge value.
  if (start >= n || n - start < size + 1) return 0;
  return page + 1;
}

void OSRobotCombinationHotIssueSubview::setWithModel(std::shared_ptr<CombinationMessage> model) {
  model_ = std::move(model);
  if (!model_ || !title_) return;
  const CombinationMessage& e = *model_;
  const double w = bounds().width();
  const double contentW = e.contentF.width;

  // The refresh button ends 16 short of the right edge, with its icon 4 to its left. These x
  // positions stay; the vertical ones are replaced below by the title's centre line.
  refreshBtn_->setFrame(QRectF(w - 53, 15, 37, 18));
  refreshIcon_->setFrame(QRectF(w - 73, 16, 16, 16));
  icon_->setFrame(QRectF(w - 163, 15, 18, 18));

  title_->setFrame(hotIssueTitleF_);
  segmentC_->setFrame(QRectF(0, hotIssueTitleF_.bottom() + 12, contentW, 29));
  title_->setText(QString::fromStdString(KoxMessageFrame::hotIssueTitle(e.text)));

  // The title can run over several lines, so the icons and the button are centred on its frame
  // instead of a fixed y.
  const double midY = hotIssueTitleF_.center().y();
  icon_->setFrame(QRectF(hotIssueTitleF_.right() + 4, midY - 9, 18, 18));
  refreshIcon_->setCenter(QPointF(refreshIcon_->center().x(), midY));
  refreshBtn_->setCenter(QPointF(refreshBtn_->center().x(), midY));

  Json shown;
  std::size_t n = 0;
  if (nonEmptyArray(e.cards)) {
    segmentC_->setHidden(true);
    segmentC_->setSelectedSegmentIndex(0);
    const Json cards = currentList(e);
    shown = getSubIssueItem(cards, e.selectPageData);
    // With the bar hidden, the questions take its place. For a title ending at 40 they start at 52
    // here; in the other branch the bar fills 52 to 81 and they start at 81.
    subIssueView_->setFrame(QRectF(0, hotIssueTitleF_.bottom() + 12, contentW, e.tableViewH));
    n = cards.size();
  } else {
    segmentC_->setHidden(false);
    std::vector<QString> names;
    for (const auto& category : e.data) {
      if (names.size() == KoxRowLimits::kMaxHotIssueTabs) break;
      // A null category still gets an empty tab, so that each tab's index matches its position in
      // data and selectData points at the right one.
      names.push_back(category ? QString::fromStdString(category->name) : QString());
    }
    segmentC_->reloadDataWithDatas(std::move(names));
    // Selected after the tabs are loaded, so the index refers to the new set.
    segmentC_->setSelectedSegmentIndex(static_cast<int>(e.selectData));
    const Json topics = currentList(e);
    shown = getSubIssueItem(topics, e.selectPageData);
    subIssueView_->setFrame(QRectF(0, segmentC_->frame().bottom(), contentW, e.tableViewH));
    n = topics.size();
  }
  subIssueView_->setupItem(shown);
  // Six is one more than a page of five, so the refresh controls appear only if there is a second
  // page to turn to. n counts the whole current list, not the page shown.
  const bool paging = n >= 6;
  refreshIcon_->setHidden(!paging);
  refreshBtn_->setHidden(!paging);
  subIssueView_->reloadView(e.hotSubIssueH);
}

// Looks the element up through the row frame at each tap instead of using model_, so that the
// change lands on the object the next layout reads. Returns null if the frame, its model or
// message is not set, or if the row index lies outside the list; the callers then ignore the tap.
std::shared_ptr<CombinationMessage> OSRobotCombinationHotIssueSubview::rowElement() const {
  if (!tempModelFrame_ || !tempModelFrame_->model() || !tempModelFrame_->model()->message) {
    return nullptr;
  }
  const auto* list = tempModelFrame_->model()->message->contentListOf<CombinationMessage>();
  if (!list || indexPath_.row < 0 || static_cast<std::size_t>(indexPath_.row) >= list->size()) {
    return nullptr;
  }
  return (*list)[static_cast<std::size_t>(indexPath_.row)];
}

void OSRobotCombinationHotIssueSubview::relayoutAndRefresh() {
  // Assigning the same row model again lays the whole row out with the new state.
  std::shared_ptr<KoxMessageFrame> frame = tempModelFrame_;
  // The frame is used unchecked: both callers come here only after rowElement returned an element,
  // which proves that the frame and its model exist. The local copy also keeps the frame alive if
  // handling the event removes this panel.
  frame->setModel(frame->model());
  routerEvent(std::string(HuvRobotCombinationHotIssueCellRefreshEventName),
              {{std::string(MessageKey), frame}});
}

void OSRobotCombinationHotIssueSubview::didClickSegmentedControl(int index) {
  const auto element = rowElement();
  if (!element) return;
  // Must be stored before the relayout, because the question list depends on the chosen category.
  element->selectData = index;
  relayoutAndRefresh();
}

void OSRobotCombinationHotIssueSubview::refreshBtnAction() {
  const auto element = rowElement();
  if (!element) return;
  // The next page is worked out from the same list that setWithModel pages through, so both agree
  // on where the list ends.
  element->selectPageData = reloadSubIssuePage(currentList(*element), element->selectPageData);
  relayoutAndRefresh();
}

}  // namespace ovra
