// What a welcome row does with its web pages for the row it is being configured with: a cell
// that shows another message's pages never keeps them, and the pages of a message whose page
// loaded once already (its welcome mark is set) are not loaded again in the cell showing them.
// Shared by the robot and the system welcome rows.
//
//   const KoxNoxMessage* record = NoxWelcomePageGuard::recordToLoad(frame, shownId_, hide);
//   if (!record) return;                   // the pages stay as they are
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ovra {

class KoxMessageFrame;
class KoxNoxMessage;

class NoxWelcomePageGuard {
 public:
  NoxWelcomePageGuard() = delete;

  // The record whose pages the cell loads now (shownId becomes its id), or nullptr when the
  // pages stay; an empty row after another message's hides them (hidePages) and forgets
  // shownId.
  static const KoxNoxMessage* recordToLoad(const std::shared_ptr<KoxMessageFrame>& frame,
                                           std::optional<std::string>& shownId,
                                           const std::function<void()>& hidePages);
};

}  // namespace ovra
