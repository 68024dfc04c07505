// The picture manifest of OvraClient.bundle (images.json): one JSON object per line,
//   {"name": "chatBox_voice", "points": [34, 34], "recipe": "button-voice",
//    "colours": ["#7A7E83"], "caps": [10, 30], "text": "PDF"}
// ("caps" and "text" optional; blank lines and lines starting with "//" are skipped).
// Reading checks every line and reports the first bad one with its number and name.
#pragma once

#include <QColor>
#include <QSizeF>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Expected.h"

namespace ovra::bundle {

struct ManifestEntry {
  int line = 0;
  QString name;
  QSizeF points;
  QString recipe;
  std::vector<QColor> colours;
  std::optional<QSizeF> caps;  // left and top caps of a nine-slice picture
  QString text;
};

// Entries of the manifest text, or the first fault as "images.json:<line>: <name>: <why>".
platform::Expected<std::vector<ManifestEntry>> readManifest(const std::string& text,
                                                            const std::string& fileName);

}  // namespace ovra::bundle
