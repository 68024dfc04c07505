/*
 * Looks the extension up through a made-up name, "file." plus the extension, and returns the
 * database's first match.
 */
#include "platform/ui/MimeType.h"

#include <QMimeDatabase>
#include <QMimeType>

namespace ovra::platform {

std::string mimeTypeForPathExtension(std::string_view extension) {
  if (extension.empty() || extension.find('/') != std::string_view::npos) return {};
  const QString name =
      QStringLiteral("file.") + QString::fromUtf8(extension.data(), qsizetype(extension.size()));
  const QList<QMimeType> types = QMimeDatabase().mimeTypesForFileName(name);
  // The default type stands for no match, so it gives an empty string too.
  if (types.isEmpty() || types.front().isDefault()) return {};
  return types.front().name().toStdString();
}

}  // namespace ovra::platform
