// MIME types of file name extensions from the shared MIME database (QMimeDatabase), standing
// in for the platform's uniform type identifiers.
//
//   mimeTypeForPathExtension("pdf") == "application/pdf";  mimeTypeForPathExtension("zzz") == ""
#pragma once

#include <string>
#include <string_view>

namespace ovra::platform {

// The preferred MIME type for files with this extension (no dot, either case); "" when the
// database knows none.
std::string mimeTypeForPathExtension(std::string_view extension);

}  // namespace ovra::platform
