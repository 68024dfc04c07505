// Checks the input area asks before it opens the camera screen. Stateless.
#pragma once

namespace ovra {

class NoxTools {
 public:
  // False only when camera use is restricted or denied; not asked yet counts as allowed.
  static bool hasPermissionToGetCamera();
};

}  // namespace ovra
