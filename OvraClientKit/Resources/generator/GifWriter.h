// Writes animated GIF files through giflib: frames of one size, a shared colour table
// quantised from the first frame, transparency for pixels under half opacity, looping.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra::bundle {

// Writes frames (all the size of the first) to path, each shown delayCs hundredths of a second.
platform::Status writeGif(const QString& path, const std::vector<QImage>& frames, int delayCs);

}  // namespace ovra::bundle
