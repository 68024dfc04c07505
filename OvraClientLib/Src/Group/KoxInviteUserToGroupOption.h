// Invitation of users into a group (public surface; nothing in the libraries builds one).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "OvraClientLib/Src/Group/KoxCreateGroupOption.h"

namespace ovra {

class KoxInviteUserToGroupOption {
 public:
  std::string groupId;
  std::string memberList;
  std::string type;
  std::string desCription;

  KoxInviteUserToGroupOption() = default;
  // initWithOption:memberList: (type and description "")
  KoxInviteUserToGroupOption(std::string groupId, const std::vector<std::string>& members)
      : KoxInviteUserToGroupOption(std::move(groupId), members, "", "") {}
  // initWithOption:memberList:type:desCription:
  KoxInviteUserToGroupOption(std::string groupId, const std::vector<std::string>& members,
                             std::string type, std::string desCription)
      : groupId(std::move(groupId)),
        memberList(KoxCreateGroupOption::joinMemberList(members)),
        type(std::move(type)),
        desCription(std::move(desCription)) {}
};

}  // namespace ovra
