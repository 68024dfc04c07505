// Group creation option: name, members (ids joined by ",") and description.
// Public surface; nothing in the libraries builds one.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace ovra {

class KoxCreateGroupOption {
 public:
  std::string name;
  std::string memberList;
  std::string desCription;

  KoxCreateGroupOption() = default;
  // initWithOption:memberList:desCription:
  KoxCreateGroupOption(std::string name, const std::vector<std::string>& members,
                       std::string desCription)
      : name(std::move(name)),
        memberList(joinMemberList(members)),
        desCription(std::move(desCription)) {}

  // Ids joined by "," in order, no spaces; "" for none.
  static std::string joinMemberList(const std::vector<std::string>& members) {
    std::string out;
    for (std::size_t i = 0; i < members.size(); ++i) {
      if (i > 0) out += ',';
      out += members[i];
    }
    return out;
  }
};

}  // namespace ovra
