// An owned TurboJPEG handle (compressor or decompressor), freed on every path out.
#pragma once

#include <turbojpeg.h>

#include <memory>

namespace ovra::platform::media {

struct TurboJpegCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TurboJpegHandle = std::unique_ptr<void, TurboJpegCloser>;

}  // namespace ovra::platform::media
