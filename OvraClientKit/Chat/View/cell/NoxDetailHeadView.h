// The header of a group's detail page: a coloured band above the view's top edge (its
// bounds start under the band, as a table header does) with the group's picture and name
// and, for the group's master, a rename button; under it the members in rows of four, then
// an add button and, for a master of a group of three or more, a remove button. Taps reach
// the delegate.
//
//   auto* head = table->addSubview(std::make_unique<NoxDetailHeadView>(QRectF(0, 150, 375, 200)));
//   head->setMaster(true);
//   head->setUsers(members);   // one button per member, tag = its index
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class Label;
}  // namespace ovra::platform

namespace ovra {

class KoxContactDetail;
class KoxSession;
class NoxDetailButton;
class NoxDetailHeadDelegate;

class NoxDetailHeadView : public platform::View {
 public:
  static constexpr double kBandHeight = 150;

  explicit NoxDetailHeadView(const QRectF& frame = QRectF());
  ~NoxDetailHeadView() override;

  const std::vector<std::shared_ptr<KoxContactDetail>>& users() const { return users_; }
  // Replaces the member buttons (titled with each member's name); set isMaster first.
  void setUsers(std::vector<std::shared_ptr<KoxContactDetail>> users);
  const std::shared_ptr<KoxSession>& group() const { return group_; }
  // Shows the group's title in the band (the placeholder name while it has none).
  void setGroup(std::shared_ptr<KoxSession> group);
  bool isMaster() const { return isMaster_; }
  void setMaster(bool master);

  std::weak_ptr<NoxDetailHeadDelegate> headDelegate;

  platform::View* topView() const { return topView_; }
  platform::Button* topHeadBtn() const { return topHeadBtn_; }
  platform::Label* nameLabel() const { return nameLabel_; }
  platform::Button* changeNameBtn() const { return changeNameBtn_; }
  platform::Button* addBtn() const { return addBtn_; }
  platform::Button* deleteBtn() const { return deleteBtn_; }
  const std::vector<NoxDetailButton*>& memberButtons() const { return memberButtons_; }
  // The height the member grid takes at the view's width.
  double contentHeight() const;

  void layoutSubviews() override;
  // The band above the top edge takes touches too.
  bool pointInside(const QPointF& point, const platform::TouchEvent* event) const override;

 private:
  bool showsDelete() const { return isMaster_ && users_.size() >= 3; }
  double cellSize() const;

  std::vector<std::shared_ptr<KoxContactDetail>> users_;
  std::shared_ptr<KoxSession> group_;
  bool isMaster_ = false;
  platform::View* topView_ = nullptr;
  platform::Button* topHeadBtn_ = nullptr;
  platform::Label* nameLabel_ = nullptr;
  platform::Button* changeNameBtn_ = nullptr;
  platform::Button* addBtn_ = nullptr;
  platform::Button* deleteBtn_ = nullptr;
  std::vector<NoxDetailButton*> memberButtons_;
};

}  // namespace ovra
