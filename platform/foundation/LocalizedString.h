// The host's translations of the kit's texts, as a localised-string lookup: a
// key the host translated gives its entry, any other key comes back as it is. Hosts set
// their table at start-up; thread-safe.
//
//   setLocalizedStrings({{"星期一", "Monday"}});
//   localizedString("星期一") == "Monday";  localizedString("一月") == "一月";
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ovra::platform {

// The host's entry for key, else key itself.
std::string localizedString(std::string_view key);
// Replaces the host's table (an empty table undoes every translation).
void setLocalizedStrings(std::map<std::string, std::string, std::less<>> table);

}  // namespace ovra::platform
