/*
 * Lists phrases in a table under a title strip and reports the chosen one. The view is the data
 * source and delegate of its own table, so dataSource_ decides the row count, the cell contents
 * and the phrase handed to selectedBlock_. Construction creates the subviews and loads the
 * built-in phrases; setupCommonWords replaces them. Both a choice and a press on the close button
 * only run a callback, so closing the picker is left to its owner.
 */
#include "OvraClientKit/Chat/View/chatBox/CommonWordsView.h"

#include <utility>

#include "OvraClientKit/Category/ColorDarkMode.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsCell.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"

namespace ovra {

// Built on the first call and shared afterwards, so the reference stays valid for later callers.
// The last three phrases are each written as two adjacent literals that the language joins; a
// comma between them would turn one row into two.
const std::vector<std::string>& CommonWordsView::builtInPhrases() {
  static const std::vector<std::string> phrases = {
      "您的爱车已经开工",
      "正在为您的爱车排放机油",
      "正在为您的爱车更换新的机油滤芯",
      "正在为您的爱车加注新的DRAVO专用机油",
      "根据DRAVO技术标准紧固放油螺栓，力矩(  )N/M",
      "正在为您的爱车更换燃油滤清器",
      "正在为您的爱车更换空气滤清器",
      "正在为您的爱车更换微尘滤清器",
      "正在为您的爱车更换火花塞",
      "正在为您的爱车更换前制动摩擦片",
      "正在为您的爱车更换后制动摩擦片",
      "正在为您的爱车更换前制动盘",
      "正在为您的爱车更换后制动盘  ",
      "正在为您的爱车更换制动液",
      "正在为您的爱车更换雨刮片",
      "已为您的爱车调整完胎压，DRAVO标准胎压前轮（  ）Bar，后轮（  ）Bar",
      "经过我们使用专用工具测量后，您的车辆目前，前刹车片剩余：左(  )mm,右(  )mm，后刹车片剩余：左("
      "  )mm.右(  )mm",
      "经过我们使用专用工具测量后，您的车辆目前，前刹车盘磨损量：左(  )mm,右(  )mm，后刹车盘剩余量"
      "：左(  )mm.右(  )mm",
      "经过我们使用专用工具测量后，您的车辆目前，前轮胎纹深度,左(  )mm,右(  )mm,后轮胎纹深度 左(  "
      ")mm.右(  )mm",
  };
  return phrases;
}

CommonWordsView::CommonWordsView(const QRectF& frame) : View(frame) { initialize(); }

CommonWordsView::~CommonWordsView() {
  if (tableView_) {
    // The table outlives this part of the object while the view tears its children down.
    tableView_->setDataSource(static_cast<platform::TableViewDataSource*>(nullptr));
    tableView_->setDelegate(static_cast<platform::TableViewDelegate*>(nullptr));
  }
}

void CommonWordsView::initialize() {
  setBackgroundColor(
      ColorDarkMode::colorPairsWithLightColor(QColor(244, 244, 244), QColor(44, 44, 44)));
  // All three are created here because layoutSubviews uses their pointers without a check. The
  // table comes before its rows are filled in.
  topLabel();
  topCloseBtn();
  tableView();
  for (const std::string& phrase : builtInPhrases()) {
    auto item = std::make_shared<CommonWordsItem>();
    item->foodName = phrase;
    dataSource_.push_back(std::move(item));
  }
  // Only reported through alertHeight(); the view does not size itself by it.
  alertHeight_ = 444;
}

// Creates the table on first use and registers this view with it, which the destructor undoes. The
// frame stays empty until layoutSubviews.
platform::TableView* CommonWordsView::tableView() {
  if (!tableView_) {
    tableView_ = addSubview(
        std::make_unique<platform::TableView>(QRectF(), platform::TableViewStyle::Plain));
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setShowsVerticalScrollIndicator(false);
  }
  return tableView_;
}

platform::Label* CommonWordsView::topLabel() {
  if (!topLabel_) {
    topLabel_ = addSubview(std::make_unique<platform::Label>());
    topLabel_->setTextAlignment(platform::TextAlignment::Left);
    topLabel_->setText(QStringLiteral("选择常用语"));
  }
  return topLabel_;
}

platform::Button* CommonWordsView::topCloseBtn() {
  if (!topCloseBtn_) {
    topCloseBtn_ = addSubview(std::make_unique<platform::Button>());
    topCloseBtn_->setImage(kitUtils::kitImage("alertClose"));
    topCloseBtn_->addTarget(platform::kControlEventTouchUpInside,
                            [this](platform::Button&) { topCloseBtnClicked(); });
  }
  return topCloseBtn_;
}

// Keeps one row per entry, absent ones included, so row numbers match positions in words. An empty
// list gives an empty table and does not bring the built-in phrases back.
void CommonWordsView::setupCommonWords(const std::vector<std::optional<std::string>>& words) {
  std::vector<std::shared_ptr<CommonWordsItem>> items;
  items.reserve(words.size());
  for (const auto& word : words) {
    auto item = std::make_shared<CommonWordsItem>();
    item->foodName = word.value_or(std::string());
    items.push_back(std::move(item));
  }
  dataSource_ = std::move(items);
  // Must follow the swap: the table asks this view for its rows and would otherwise show the old
  // ones.
  tableView()->reloadData();
}

void CommonWordsView::topCloseBtnClicked() {
  if (cBlock_) cBlock_();
}

void CommonWordsView::layoutSubviews() {
  View::layoutSubviews();
  const double top = safeAreaInsets().top;
  const double width = bounds().width();
  // The label goes first, since the button and the table are placed from its new frame. At width
  // 390 it is 340 wide, which puts the button at x 350 to 370, 20 points from the right edge.
  topLabel_->setFrame(QRectF(20, top, width - 50, 44));
  topCloseBtn_->setFrame(QRectF(topLabel_->frame().width() + 10, 12, 20, 20));
  const double tableTop = topLabel_->frame().bottom();
  // The table takes what is left: a height of 444 with no top inset leaves 400 below the 44-point
  // strip.
  tableView_->setFrame(QRectF(0, tableTop, width, bounds().height() - tableTop));
}

int CommonWordsView::numberOfRowsInSection(platform::TableView&, int) {
  return static_cast<int>(dataSource_.size());
}

std::unique_ptr<platform::TableViewCell> CommonWordsView::cellForRowAtIndexPath(
    platform::TableView& tableView, const platform::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCell<CommonWordsCell>(
      QString::fromLatin1(CommonWordsCell::kReuseIdentifier));
  // Nothing to reuse yet, as on the first rows shown, so a new cell is made.
  if (!cell) cell = std::make_unique<CommonWordsCell>();
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(dataSource_.size())) {
    cell->setItem(dataSource_[indexPath.row]);
  }
  return cell;
}

double CommonWordsView::heightForRowAtIndexPath(platform::TableView&, const platform::IndexPath&) {
  return 80;
}

void CommonWordsView::didSelectRowAtIndexPath(platform::TableView& tableView,
                                              const platform::IndexPath& indexPath) {
  // Clears the highlight before the range check, so it goes away even when no phrase is reported.
  tableView.deselectRowAtIndexPath(indexPath, false);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataSource_.size())) return;
  // A copy, so the text stays valid if the callback calls setupCommonWords and the items are
  // replaced.
  const std::string phrase = dataSource_[indexPath.row]->foodName;
  KIT_DEBUG("----", phrase, "----");
  if (selectedBlock_) selectedBlock_(phrase);
}

}  // namespace ovra
