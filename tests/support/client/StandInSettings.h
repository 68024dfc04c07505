// Points the messaging client's deployment settings (broker port, CA file, log-report
// suffix) at the stand-in described by a run file.
#pragma once

#include "platform/foundation/Json.h"

namespace ovra::test {

void useStandInSettings(const platform::Json& run);

}  // namespace ovra::test
