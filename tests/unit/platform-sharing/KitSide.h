// The kit half of the one-copy probe (see LibrarySide.h).
#pragma once

#include <functional>
#include <string>

#include "platform/foundation/ObserverToken.h"
#include "tests/unit/platform-sharing/LibrarySide.h"

namespace onecopy {

// Observes name on the default notification center from the kit side; onPost gets the
// notification's text object.
OVRA_SIDE_API ovra::platform::ObserverToken kitObserve(
    const std::string& name, std::function<void(const std::string&)> onPost);
// Posts fn on the current main queue, from the kit side.
OVRA_SIDE_API void kitPost(std::function<void()> fn);
// What the kit side sees.
OVRA_SIDE_API SideView kitView(const std::string& settingName, const std::string& logPrefix);

}  // namespace onecopy
