#include "OvraClientKit/Category/KitDate.h"

#include "platform/foundation/DateFormat.h"

namespace ovra::kit {

Date now() { return dateFromMillis(platform::nowMillis()); }

}  // namespace ovra::kit
