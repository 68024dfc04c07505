// Told which tab of the older board's tab row was chosen.
#pragma once

namespace ovra {

class NoxChatBoxMenuView;

class NoxChatBoxMenuDelegate {
 public:
  virtual ~NoxChatBoxMenuDelegate() = default;
  virtual void emotionMenuDidSelectButton(NoxChatBoxMenuView& menu, int tag) {}
};

}  // namespace ovra
