// UUIDs in the platform's text form: random (v4), upper case, 36 characters,
// e.g. "E621E1F8-C36C-495A-93FC-0C247A3E6E5F". Backed by libuuid.
#pragma once

#include <string>
#include <string_view>

namespace ovra::platform {

// A new random UUID string (upper case, 36 chars).
std::string makeUuid();
// True for 8-4-4-4-12 hex digits of either case.
bool isUuid(std::string_view text);

}  // namespace ovra::platform
