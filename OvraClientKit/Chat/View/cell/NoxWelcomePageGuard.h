// What a welcome row does with its web pages for the row it is being configured with: a cell
// that shows another message's pages never keeps them, and the pages of a message whose page
// loaded once already (its welcome mark is set) are not loaded again in the cell showing them.
// Shared by the robot and the system welcome rows.
//
//   switch (NoxWelcomePageGuard::stepFor(shownId_, record)) { ... }
#pragma once

#include <optional>
#include <string>

namespace ovra {

class KoxNoxMessage;

class NoxWelcomePageGuard {
 public:
  enum class Step {
    Leave,  // the pages stay as they are
    Clear,  // an empty row after another message's: hide the pages, forget the shown id
    Load,   // load the row's pages
  };

  NoxWelcomePageGuard() = delete;
  static Step stepFor(const std::optional<std::string>& shownId, const KoxNoxMessage& record);
};

}  // namespace ovra
