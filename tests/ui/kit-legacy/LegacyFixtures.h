// Shared pieces of the legacy row and screen tests: picture names, the kit's file folder, file
// messages as the service sends them, and pixels of a screenshot.
#pragma once

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/Image.h"

namespace ovra::test {

// The bundle picture's name without its folder ("default_avatar").
inline std::string imageName(const platform::Image& image) {
  const QString name = image.name();
  return name.mid(name.lastIndexOf('/') + 1).toStdString();
}

// The folder the kit keeps downloaded files in, made if missing.
inline std::filesystem::path fileFolder() {
  const std::filesystem::path folder = platform::Paths::caches() / "Chat" / "File";
  std::filesystem::create_directories(folder);
  return folder;
}

inline void writeBytes(const std::filesystem::path& path, std::size_t bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
}

// A file message: its key and its link (JSON text, or a string given as is).
inline std::shared_ptr<KoxNoxMessage> fileMessage(const std::string& key,
                                                  const platform::Json& link) {
  auto message = std::make_shared<KoxNoxMessage>();
  message->fileKey = key;
  message->lnk = link.is_string() ? link.get<std::string>() : link.dump();
  return message;
}

// The screenshot's pixel at a point (in points).
inline QColor pixelAt(const QImage& image, const QPointF& point, double scale = 2) {
  return image.pixelColor(static_cast<int>(point.x() * scale), static_cast<int>(point.y() * scale));
}

}  // namespace ovra::test
