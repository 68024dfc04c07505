/*
 * Adds a reader's count to the work meter upon its destruction.
 */
#include "platform/ui/TextUnitReader.h"

#include "platform/foundation/WorkMeter.h"

namespace ovra::platform {

TextUnitReader::~TextUnitReader() { WorkMeter::addTextScanned(read_); }

}  // namespace ovra::platform
