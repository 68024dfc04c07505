/*
 * Draws the survey card from a KoxMessageFrame and sends the visitor's answer. Each configuration
 * replaces the face and tag areas, then works out from the message's status and the frame's
 * satisfactionSubmitting flag whether the row is open, waiting or locked. Picking a face writes to
 * the frame and passes through refresh, which redoes the layout and asks for a reload; a tag tap
 * changes just the frame's list and the tapped view. Submitting sets the flag and covers the row,
 * and either callback clears the flag. The callbacks own the frame but hold the cell weakly.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionCell.h"

#include <QPointer>
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/KoxRowText.h"
#include "OvraClientKit/Chat/Model/KoxRowTexts.h"
#include "OvraClientKit/Chat/Model/KoxSurveyLayout.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionContentModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionInvestigationModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionOptionsModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarInfoModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStatusModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionTabBarFrameModel.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/cell/NoxHeadImageView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopTimeView.h"
#include "OvraClientKit/Chat/View/cell/NoxMessageTopView.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionExpressionView.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Event/OSEventSatisfactionTagView.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"

namespace ovra {
namespace {

using L = KoxSurveyLayout;

// The submit button's text and border: blue while it can be tapped, grey while an answer is on its
// way.
const QColor kCommitBlue(67, 133, 255);
const QColor kCommitWaiting(191, 191, 191);

// One override shared by all cells, made on first use. While it is empty, submitting goes to the
// request manager.
OSEventSatisfactionCell::SubmitRequest& submitRequest() {
  static OSEventSatisfactionCell::SubmitRequest request;
  return request;
}

// Callers use the result without a null check, so fromExtra has to return an object for a row
// without extra JSON too.
std::shared_ptr<OvraSatisfactionStatusModel> statusOf(const KoxNoxMessage& record) {
  return OvraSatisfactionStatusModel::fromExtra(record.extraJson().value_or(platform::Json()));
}

// The survey's texts and levels come from the message content, its answered state from the extra
// JSON read above.
std::shared_ptr<OvraSatisfactionModel> settingsOf(const KoxNoxMessage& record) {
  return OvraSatisfactionModel::initWithCoderText(record.contentText());
}

// The tag texts of a level value: the first option's list at value - 1, none out of range.
std::vector<std::string> tagsOfLevel(const OvraSatisfactionModel& settings, std::int64_t value) {
  const auto& investigation = settings.investigation;
  if (!investigation || !investigation->content || investigation->content->options.empty())
    return {};
  const auto& option = investigation->content->options.front();
  // Level values count from 1: with five entries, 5 reads index 4, while 0 and 6 give no tags.
  // Testing for less than 1 comes before the cast, which would turn a negative value into a huge
  // index.
  if (!option || value < 1 || static_cast<std::size_t>(value) > option->star.size()) return {};
  const auto& info = option->star[static_cast<std::size_t>(value - 1)];
  return info ? info->tabBar : std::vector<std::string>{};
}

}  // namespace

// Passing an empty function brings the real request back.
void OSEventSatisfactionCell::setSubmitRequestForTesting(SubmitRequest request) {
  submitRequest() = std::move(request);
}

OSEventSatisfactionCell::OSEventSatisfactionCell(platform::TableViewCellStyle style,
                                                 const QString& reuseIdentifier)
    : NoxChatMessageBaseCell(style, reuseIdentifier) {
  // The survey draws its own card: none of the message row's parts shows.
  for (platform::View* part : std::initializer_list<platform::View*>{
           messageTopTimeView(), messageTopView(), bubbleView(), nameLabel(), headImageView(),
           activityView(), retryButton(), readLabel()}) {
    part->setHidden(true);
  }
  // The card, title and button last as long as the cell, unlike the face and tag areas, which
  // setModelFrame makes anew.
  contentBottomView_ = contentView().addSubview(std::make_unique<platform::View>());
  contentBottomView_->setBackgroundColor(Qt::white);
  contentBottomView_->setCornerRadius(8);
  contentBottomView_->setClipsToBounds(true);
  titleLabel_ = contentBottomView_->addSubview(std::make_unique<platform::Label>());
  titleLabel_->setNumberOfLines(0);
  titleLabel_->setFont(platform::FontAliases::shared().font("PingFangSC-Regular", 13));
  titleLabel_->setTextColor(QColor(38, 38, 38));
  commitBtn_ = contentBottomView_->addSubview(std::make_unique<platform::Button>());
  commitBtn_->setTitle(QStringLiteral("提交"), platform::kControlStateNormal);
  commitBtn_->setTitleColor(kCommitBlue, platform::kControlStateNormal);
  // Only the text colour follows the disabled state by itself; the border has to be set wherever
  // the button is enabled or disabled.
  commitBtn_->setTitleColor(kCommitWaiting, platform::kControlStateDisabled);
  commitBtn_->setTitleFont(platform::FontAliases::shared().font("PingFangSC-Regular", 15));
  commitBtn_->setCornerRadius(4);
  commitBtn_->setClipsToBounds(true);
  commitBtn_->setBorderWidth(1);
  commitBtn_->setBorderColor(kCommitBlue);
  QPointer<OSEventSatisfactionCell> self(this);
  commitBtn_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control&) {
    if (self) self->didClickCommitBtnAction();
  });
}

// Before the first frame is stored, the screen's width stands in.
double OSEventSatisfactionCell::contentWidth() const {
  // The table sizes a cell only after it is configured: the row's layout holds the table's
  // width, the cell's own width is still the one it was made with.
  return tempModelFrame_ ? tempModelFrame_->layoutWidth()
                         : platform::ScreenProfile::main().size().width();
}

// Empty before the first configuration, when there is no tag area yet.
std::vector<OSEventSatisfactionTagView*> OSEventSatisfactionCell::tagViews() const {
  std::vector<OSEventSatisfactionTagView*> out;
  if (!tagBottomView_) return out;
  for (platform::View* v : tagBottomView_->subviews()) {
    if (auto* tag = dynamic_cast<OSEventSatisfactionTagView*>(v)) out.push_back(tag);
  }
  return out;
}

// Does not call the base version, so the parts hidden in the constructor are not configured again;
// this class reads its row from tempModelFrame_. An incomplete frame returns before anything
// changes.
void OSEventSatisfactionCell::setModelFrame(std::shared_ptr<KoxMessageFrame> frame) {
  if (!frame || !frame->model() || !frame->model()->message) return;
  tempModelFrame_ = frame;
  // contentWidth reads tempModelFrame_, so the frame has to be stored first. A row 375 wide gives
  // a card 343 wide.
  const double cw = contentWidth();
  const double w = cw - 32;
  // Areas of an earlier configuration go after this turn of the queue: a tap inside one of
  // them may be what reconfigures the row.
  if (expressionBottomView_) expressionBottomView_->removeFromSuperview();
  if (tagBottomView_) tagBottomView_->removeFromSuperview();
  expressionBottomView_ = contentBottomView_->addSubview(std::make_unique<platform::View>());
  tagBottomView_ = contentBottomView_->addSubview(std::make_unique<platform::View>());
  // These raw pointers lead into the face area just removed, so they must go before the new faces
  // are added.
  dataSource_.clear();
  QPointer<OSEventSatisfactionCell> self(this);
  // All the faces are made whatever the number of levels. A face's index here is its level's index
  // in the survey's list, which buildExpressions relies on.
  for (std::size_t i = 0; i < kExpressionCount; ++i) {
    auto* view =
        expressionBottomView_->addSubview(std::make_unique<OSEventSatisfactionExpressionView>());
    QPointer<OSEventSatisfactionExpressionView> tapped(view);
    view->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([self, tapped] {
      if (self && tapped) self->didClickIconBtnAction(*tapped);
    }));
    dataSource_.push_back(view);
  }

  const KoxNoxMessage& record = *frame->model()->message;
  const auto settings = settingsOf(record);
  const auto status = statusOf(record);
  if (maskView_) {
    maskView_->removeFromSuperview();
    maskView_ = nullptr;
  }
  bool open = true;
  // With "1" the choice is taken from the shared investigation info, or reset to level 0 and no
  // tags when that has no option. With "-1", which the success callback writes, the choice already
  // in the frame stays. Any other value leaves the survey open. This must come before the faces
  // and tags are built, as they read the choice.
  if (status->alreadyInvestigation == "1") {
    open = false;
    const auto info = OvraGetInvestigationInfoModel::shareInvestigationInfoModel();
    const auto first = info && !info->options.empty() ? info->options.front() : nullptr;
    frame->satisfactionSelectStar = first ? first->star : 0;
    frame->tabBarSelect = first ? first->label : std::vector<std::string>{};
  } else if (status->alreadyInvestigation == "-1") {
    open = false;
  }
  commitBtn_->setHidden(!open);
  // An answer on its way keeps the button (greyed) and covers the row until it is answered.
  const bool waiting = open && frame->satisfactionSubmitting;
  commitBtn_->setEnabled(!waiting);
  commitBtn_->setBorderColor(waiting ? kCommitWaiting : kCommitBlue);

  const double titleH = frame->satisfactionTitleHeight;
  const double tagH = static_cast<double>(frame->satisfactionSelectStarTagHeight);
  titleLabel_->setFrame(QRectF(10, L::kTitleTop, w - 20, titleH));
  expressionBottomView_->setFrame(QRectF(0, titleLabel_->frame().bottom(), w, L::kIconAreaHeight));
  tagBottomView_->setFrame(QRectF(0, expressionBottomView_->frame().bottom(), w, tagH));
  // The button leaves 25 on either side of the card: 82 is the card's 32 plus 50, so a row 375
  // wide gives a button 293 wide.
  commitBtn_->setFrame(
      QRectF(25, tagBottomView_->frame().bottom() + L::kCommitGap, cw - 82, L::kCommitHeight));
  // Without a button the card ends below the tags.
  const double cardH =
      (open ? commitBtn_->frame().bottom() : tagBottomView_->frame().bottom()) + L::kCardBottom;
  contentBottomView_->setFrame(QRectF(L::kCardX, L::kCardTop, w, cardH));

  buildExpressions(*frame, *settings);
  buildTags(*frame, *settings);
  showCutNotice(*frame);
  const std::string welcome =
      settings->investigation ? settings->investigation->welcome : std::string();
  titleLabel_->setText(kitUtils::isBlankString(welcome) ? QString()
                                                        : KoxRowTexts::labelText(welcome));
  // Comes last so that the cover lies above the card and the cut notice.
  if (!open || waiting) lock();
}

// The label is made the first time a row needs it, then kept and hidden for rows without a notice.
void OSEventSatisfactionCell::showCutNotice(const KoxMessageFrame& frame) {
  const auto notice = frame.cutNoticeText();
  if (!notice) {
    if (cutNoticeLabel_) cutNoticeLabel_->setHidden(true);
    return;
  }
  if (!cutNoticeLabel_)
    cutNoticeLabel_ = contentView().addSubview(std::make_unique<platform::Label>());
  cutNoticeLabel_->setHidden(false);
  cutNoticeLabel_->setFrame(frame.cutNoticeF);
  notice->showIn(*cutNoticeLabel_);
}

// Needs tempModelFrame_ to be set, as both callers ensure. An earlier cover is taken away first,
// so there is one at most.
void OSEventSatisfactionCell::lock() {
  if (maskView_) maskView_->removeFromSuperview();
  // The height is at least 1, even for a frame whose cellHight is 0. The flexible mask lets the
  // cover follow the content view when the table sizes the cell later.
  auto cover = std::make_unique<platform::View>(
      QRectF(0, 0, contentWidth(), std::max(tempModelFrame_->cellHight, 1.0)));
  cover->setBackgroundColor(Qt::transparent);
  cover->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                             platform::kAutoresizingFlexibleHeight);
  maskView_ = contentView().addSubview(std::move(cover));
}

void OSEventSatisfactionCell::buildExpressions(const KoxMessageFrame& frame,
                                               const OvraSatisfactionModel& settings) {
  if (!settings.investigation) return;
  const auto& levels = settings.investigation->star;
  const double w = frame.satisfactionStarWidth;
  // Right to left: the last level of the list is the leftmost face.
  std::size_t i = 0;
  // With five levels and w = 60, index 4 lands at x = 0 and index 0 at x = 240. Testing k before
  // lowering it ends the loop at zero, where an unsigned k could not go negative.
  for (std::size_t k = levels.size(); k-- > 0; ++i) {
    const auto& level = levels[k];
    // A skipped level still advances i, so it leaves a gap and the other faces keep their places.
    if (k >= dataSource_.size() || !level) continue;
    auto* view = dataSource_[k];
    // The tap handler reads the chosen level from obj and ignores a face without one.
    view->obj = level;
    view->setFrame(QRectF(static_cast<double>(i) * w, 26, w, 60));
    view->setupContent(level->star, level->desc, level->isSelect);
    // The frame's choice is applied after the content, so it is the visitor's pick that counts
    // here, not the level's own isSelect.
    view->didClickIconBtnAction(frame.satisfactionSelectStar == level->star);
  }
}

void OSEventSatisfactionCell::buildTags(const KoxMessageFrame& frame,
                                        const OvraSatisfactionModel& settings) {
  // The loop ends only if removeFromSuperview drops the view from the list at once, even when the
  // view itself is destroyed later.
  while (!tagBottomView_->subviews().empty())
    tagBottomView_->subviews().back()->removeFromSuperview();
  const std::vector<std::string> tags = tagsOfLevel(settings, frame.satisfactionSelectStar);
  QPointer<OSEventSatisfactionCell> self(this);
  // Stops at the shorter list: six tags with four places show four. A null place gives its tag an
  // empty rectangle and does not shift the rest.
  for (std::size_t j = 0; j < tags.size() && j < frame.tabBarFrame.size(); ++j) {
    const auto& place = frame.tabBarFrame[j];
    auto* view = tagBottomView_->addSubview(std::make_unique<OSEventSatisfactionTagView>(
        place ? QRectF(place->x, place->y, place->w, place->h) : QRectF()));
    QPointer<OSEventSatisfactionTagView> tapped(view);
    view->addGestureRecognizer(std::make_unique<platform::TapGestureRecognizer>([self, tapped] {
      if (self && tapped) self->didClickTagBtnAction(*tapped);
    }));
    const auto& chosen = frame.tabBarSelect;
    // Tags are matched by text, so two tags with the same text are marked together.
    view->didClickTagBtnAction(std::find(chosen.begin(), chosen.end(), tags[j]) != chosen.end());
    view->setupContent(tags[j]);
  }
}

void OSEventSatisfactionCell::didClickIconBtnAction(OSEventSatisfactionExpressionView& view) {
  // Copying the shared pointer keeps this row's frame alive even if the refresh below gives the
  // cell another one.
  const auto frame = tempModelFrame_;
  if (!frame || !view.obj) return;
  for (auto* other : dataSource_) other->didClickIconBtnAction(other == &view);
  frame->satisfactionSelectStar = view.obj->star;
  // The tags belong to the level that was chosen before, so they are dropped; tapping the same
  // face again clears them too.
  frame->tabBarSelect.clear();
  // A reload may replace the face area, so view must not be used after this call.
  refresh(frame);
}

// Switches one tag on or off without a refresh, since the choice does not alter the layout.
// Tapping A, B and A again leaves only B.
void OSEventSatisfactionCell::didClickTagBtnAction(OSEventSatisfactionTagView& view) {
  const auto frame = tempModelFrame_;
  if (!frame) return;
  // The text is read back from the button's title, so setupContent must put it there unchanged, or
  // neither this lookup nor the one in buildTags would find it.
  const std::string text =
      view.content()->titleForState(platform::kControlStateNormal).toStdString();
  auto& chosen = frame->tabBarSelect;
  const auto it = std::find(chosen.begin(), chosen.end(), text);
  if (it != chosen.end()) {
    chosen.erase(it);
    view.didClickTagBtnAction(false);
  } else {
    chosen.push_back(text);
    view.didClickTagBtnAction(true);
  }
}

// The layout is redone before the event goes out, so that the reload it asks for finds the new
// heights.
void OSEventSatisfactionCell::refresh(const std::shared_ptr<KoxMessageFrame>& frame) {
  // Assigning the model again lays the row out for its new tags.
  frame->setModel(frame->model());
  routerEvent(std::string(HuvRobotCombinationHotIssueCellRefreshEventName),
              {{std::string(MessageKey), frame}});
}

void OSEventSatisfactionCell::didClickCommitBtnAction() {
  const auto frame = tempModelFrame_;
  if (!frame || !frame->model() || !frame->model()->message) return;
  const KoxNoxMessage& record = *frame->model()->message;
  const auto status = statusOf(record);
  // One answer per survey: a tap while one is on its way, or after it was taken, files none.
  if (frame->satisfactionSubmitting || status->alreadyInvestigation == "1" ||
      status->alreadyInvestigation == "-1") {
    return;
  }
  const auto settings = settingsOf(record);
  // Name and star are added only when a level matches the chosen value; label is there in any
  // case, as an empty list when no tag is chosen.
  platform::Json answer = platform::Json::object();
  if (settings->investigation) {
    const auto& levels = settings->investigation->star;
    // From the last level to the first: with equal values the first of the list wins.
    for (std::size_t k = levels.size(); k-- > 0;) {
      // There is no break after a match: if indexes 1 and 3 both have the chosen value, 3 is
      // written first and then overwritten by 1.
      if (!levels[k] || levels[k]->star != frame->satisfactionSelectStar) continue;
      answer["name"] = levels[k]->desc;
      answer["star"] = levels[k]->star;
    }
  }
  answer["label"] = frame->tabBarSelect;
  // Set before the request leaves. If a callback ran at once and the flag were set after it, the
  // row would stay waiting for good. Keeping it in the frame also lets a reused cell show the
  // waiting state.
  frame->satisfactionSubmitting = true;
  commitBtn_->setEnabled(false);
  commitBtn_->setBorderColor(kCommitWaiting);
  lock();
  // The row's state is written even when its cell has gone: a survey that was answered must
  // not take a second answer when its row is shown again.
  QPointer<OSEventSatisfactionCell> self(this);
  // Uses the captured frame, not tempModelFrame_, because the cell may show another row by the
  // time the answer arrives.
  auto success = [self, frame] {
    frame->satisfactionSubmitting = false;
    if (!frame->model() || !frame->model()->message) return;
    auto& message = *frame->model()->message;
    // The status is read anew from the message, one field is changed and the whole is encoded
    // back, so its other fields go through the same model.
    auto state = statusOf(message);
    state->alreadyInvestigation = "-1";
    message.extra = state->encodeWithCoder();
    if (self) {
      self->refresh(frame);
    } else {
      // With no cell left to send the event, the row is just laid out again.
      frame->setModel(frame->model());
    }
  };
  // A failed submission drops the chosen level and tags and leaves the message's status alone, so
  // the survey opens again with nothing picked.
  auto failure = [self, frame](std::int64_t, const std::string& text) {
    frame->satisfactionSubmitting = false;
    frame->tabBarSelect.clear();
    frame->satisfactionSelectStar = 0;
    if (!self) {
      frame->setModel(frame->model());
      return;
    }
    // The error text appears only while the cell still exists.
    kit::showerror::kox_showMBErrorView(text);
    self->refresh(frame);
  };
  // The request takes a list of answers; this row fills it with one.
  const platform::Json options = platform::Json::array({answer});
  if (submitRequest()) {
    submitRequest()(status->uniqueId, options, std::move(success), std::move(failure));
  } else {
    // Filed under the session the survey came in, not the one open now.
    OnlineRequestManager::sharedCustomerManager().submitInvestigationUniqueId(
        status->uniqueId, options, std::move(success), std::move(failure), status->mainUniqueId);
  }
}

}  // namespace ovra
