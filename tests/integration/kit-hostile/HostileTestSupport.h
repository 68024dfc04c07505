// What the hostile-payload and flood tests measure of the host process: peak resident memory
// since a reset, resident memory now, open descriptors; and the stand-in's file store.
#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

namespace ovra::test {

// Starts a new peak: the kernel's high-water mark of resident memory is set to now.
void resetPeakResident();
std::int64_t peakResidentBytes();
std::int64_t residentBytes();
int openDescriptors();
// Memory the host still holds: the bytes allocated and not freed (the allocator's own count,
// or the address sanitizer's, whose quarantine keeps freed memory resident).
std::int64_t heldBytes();
// Stores bytes in the stand-in under fileKey (served by its media routes).
bool putStandInFile(const platform::Json& run, const std::string& fileKey, const std::string& bytes,
                    const std::string& contentType);
// A 7000 x 7000 PNG, as a phone's 49-Mpx photo (never held whole as pixels here).
std::string photoPng49Mpx();

}  // namespace ovra::test
