/*
 * Builds and lays out the header of a group page: a band drawn at negative y and, from y = 0 down,
 * a grid of member buttons followed by the add and remove signs. The setters store their value,
 * update texts and hidden flags and ask for a layout; layoutSubviews then places everything from
 * the current width. Taps go through callbacks that look up the weak delegate at the moment of the
 * tap, so the delegate can be set or replaced after construction.
 */
#include "OvraClientKit/Chat/View/cell/NoxDetailHeadView.h"

#include <QFontMetricsF>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailButton.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailHeadDelegate.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

namespace ovra {
namespace {

constexpr const char* kPlaceholderName = "这个名字";

}  // namespace

NoxDetailHeadView::NoxDetailHeadView(const QRectF& frame) : platform::View(frame) {
  QPointer<NoxDetailHeadView> self(this);
  // Makes a tap handler for one parameterless delegate method. It holds the view by QPointer and
  // locks the delegate for the call, so a tap does nothing once either is gone.
  auto tell = [self](void (NoxDetailHeadDelegate::*call)()) {
    return [self, call](platform::Control&) {
      if (!self) return;
      if (auto d = self->headDelegate.lock()) (d.get()->*call)();
    };
  };
  topView_ = addSubview(std::make_unique<platform::View>());
  topView_->setBackgroundColor(QColor(2, 121, 150));
  topHeadBtn_ = topView_->addSubview(std::make_unique<platform::Button>());
  topHeadBtn_->setBackgroundImage(NoxChatMessageBaseCell::bundleImage("default_avatar"));
  topHeadBtn_->setCornerRadius(40);
  topHeadBtn_->setClipsToBounds(true);
  topHeadBtn_->addTarget(platform::kControlEventTouchUpInside,
                         tell(&NoxDetailHeadDelegate::changeGroupHeadImg));
  nameLabel_ = topView_->addSubview(std::make_unique<platform::Label>());
  nameLabel_->setTextColor(Qt::red);
  nameLabel_->setTextAlignment(platform::TextAlignment::Center);
  nameLabel_->setText(QString::fromUtf8(kPlaceholderName));
  changeNameBtn_ = topView_->addSubview(std::make_unique<platform::Button>());
  changeNameBtn_->setImage(NoxChatMessageBaseCell::bundleImage("xiugaiqunming"));
  changeNameBtn_->addTarget(platform::kControlEventTouchUpInside,
                            tell(&NoxDetailHeadDelegate::changeGroupName));
  changeNameBtn_->setHidden(true);
  addBtn_ = addSubview(std::make_unique<platform::Button>());
  addBtn_->setImage(NoxChatMessageBaseCell::bundleImage("addbtn"));
  addBtn_->addTarget(platform::kControlEventTouchUpInside,
                     tell(&NoxDetailHeadDelegate::addBtnClicked));
  deleteBtn_ = addSubview(std::make_unique<platform::Button>());
  deleteBtn_->setImage(NoxChatMessageBaseCell::bundleImage("deleteBtn"));
  deleteBtn_->addTarget(platform::kControlEventTouchUpInside,
                        tell(&NoxDetailHeadDelegate::deleteBtnClicked));
  deleteBtn_->setHidden(true);
  // The sign pictures take the members' 50-point picture area.
  for (platform::Button* sign : {addBtn_, deleteBtn_})
    sign->setImageEdgeInsets(platform::EdgeInsets{5, 5, 5, 5});
  setNeedsLayout();
}

NoxDetailHeadView::~NoxDetailHeadView() = default;

void NoxDetailHeadView::setUsers(std::vector<std::shared_ptr<KoxContactDetail>> users) {
  users_ = std::move(users);
  // addSubview took ownership of these buttons, and memberButtons_ holds plain pointers. The list
  // is emptied along with the views so that layout works only on the new set.
  for (NoxDetailButton* old : memberButtons_) old->removeFromSuperview();
  memberButtons_.clear();
  QPointer<NoxDetailHeadView> self(this);
  for (std::size_t i = 0; i < users_.size(); ++i) {
    auto* member = addSubview(std::make_unique<NoxDetailButton>());
    member->setImage(NoxChatMessageBaseCell::bundleImage("loadImage"));
    // The tag is the index into users_ and is what headBtnClicked receives. A null entry still
    // gets a button, without a title, so that buttons and users keep the same indexes.
    member->setTag(static_cast<int>(i));
    if (users_[i]) member->setTitle(QString::fromStdString(users_[i]->userAlias));
    member->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control& control) {
      if (!self) return;
      if (auto d = self->headDelegate.lock()) d->headBtnClicked(control.tag());
    });
    memberButtons_.push_back(member);
  }
  changeNameBtn_->setHidden(!isMaster_);
  // The remove sign depends on the member count as well as on the master flag, so it is worked out
  // again here and in setMaster.
  deleteBtn_->setHidden(!showsDelete());
  setNeedsLayout();
}

void NoxDetailHeadView::setGroup(std::shared_ptr<KoxSession> group) {
  group_ = std::move(group);
  // A null group and an empty title both fall back to the placeholder. The layout asked for below
  // matters because the rename button's place follows the width of this text.
  const bool named = group_ && !group_->sessionTitle.empty();
  nameLabel_->setText(named ? QString::fromStdString(group_->sessionTitle)
                            : QString::fromUtf8(kPlaceholderName));
  setNeedsLayout();
}

void NoxDetailHeadView::setMaster(bool master) {
  isMaster_ = master;
  changeNameBtn_->setHidden(!isMaster_);
  deleteBtn_->setHidden(!showsDelete());
  setNeedsLayout();
}

// Side of a square grid place: a quarter of the width left after 14 points on each side. A width
// of 375 gives (375 - 28) / 4 = 86.75; widths under 28 give 0 instead of a negative size.
double NoxDetailHeadView::cellSize() const { return std::max(0.0, (bounds().width() - 28) / 4); }

double NoxDetailHeadView::contentHeight() const {
  // Counts the members, the add sign and the remove sign if shown, then rounds up to whole rows. A
  // master with 3 members has 5 places, so (5 + 3) / 4 = 2 rows, or 173.5 points at width 375.
  const std::size_t places = users_.size() + 1 + (showsDelete() ? 1 : 0);
  return static_cast<double>((places + 3) / 4) * cellSize();
}

bool NoxDetailHeadView::pointInside(const QPointF& point, const platform::TouchEvent* event) const {
  // The band lies outside the bounds, from y = -150 up to but not including 0, so the bounds alone
  // would not cover touches on its buttons.
  if (point.y() < 0 && point.y() >= -kBandHeight && point.x() >= 0 && point.x() < bounds().width())
    return true;
  return platform::View::pointInside(point, event);
}

void NoxDetailHeadView::layoutSubviews() {
  platform::View::layoutSubviews();
  const double w = bounds().width();
  topView_->setFrame(QRectF(0, -kBandHeight, w, kBandHeight));
  // Inside the band the parts stack up from its foot: the name starts at 150 - 5 - 40 = 105 and
  // the picture at 105 - 10 - 80 = 15.
  const QRectF name(0, kBandHeight - 5 - 40, w, 40);
  nameLabel_->setFrame(name);
  topHeadBtn_->setFrame(QRectF((w - 80) / 2, name.top() - 10 - 80, 80, 80));
  // Beside the name's text: the label is as wide as the band, its text centred in it.
  const double textWidth = QFontMetricsF(nameLabel_->font()).horizontalAdvance(nameLabel_->text());
  // The cap keeps the 40-point button and its 2-point gap inside the band. At width 375 a
  // 100-point name ends at 237.5 and puts the button at 239.5; a very long name is capped at 333,
  // so the button ends at 375.
  const double textRight = std::min(w - 42, name.center().x() + textWidth / 2);
  changeNameBtn_->setFrame(QRectF(textRight + 2, name.center().y() - 20, 40, 40));

  const double s = cellSize();
  // Frame of the i-th place, filled row by row. At width 375, place 5 is column 1 of row 1, so its
  // corner is (100.75, 86.75).
  auto place = [s](std::size_t i) {
    return QRectF(static_cast<double>(i % 4) * s + 14, std::floor(static_cast<double>(i / 4)) * s,
                  s, s);
  };
  for (std::size_t i = 0; i < memberButtons_.size(); ++i) memberButtons_[i]->setFrame(place(i));
  // The signs take the two places after the last member. The remove sign gets a frame even while
  // hidden, but contentHeight counts it only when shown.
  addBtn_->setFrame(place(memberButtons_.size()));
  deleteBtn_->setFrame(place(memberButtons_.size() + 1));
}

}  // namespace ovra
