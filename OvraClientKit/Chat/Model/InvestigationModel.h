// The identifiers the satisfaction web screen needs: filled by the chat screen when the
// visitor opens that screen and handed back to it when the screen closes.
#pragma once

#include <string>

namespace ovra {

struct InvestigationModel {
  std::string accessId;
  std::string mainUniqueId;
  std::string uniqueId;
  std::string visitorId;
};

}  // namespace ovra
