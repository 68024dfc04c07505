// Told of taps in the group-detail header: adding or removing members, a member's picture,
// renaming the group and changing its picture.
#pragma once

namespace ovra {

class NoxDetailHeadDelegate {
 public:
  virtual ~NoxDetailHeadDelegate() = default;
  virtual void addBtnClicked() {}
  virtual void deleteBtnClicked() {}
  virtual void headBtnClicked(int index) {}
  virtual void changeGroupName() {}
  virtual void changeGroupHeadImg() {}
};

}  // namespace ovra
