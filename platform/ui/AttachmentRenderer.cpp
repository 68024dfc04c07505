#include "platform/ui/AttachmentRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

#include "platform/ui/AttributedString.h"

namespace ovra::platform {

AttachmentRenderer& AttachmentRenderer::shared() {
  static AttachmentRenderer renderer;
  return renderer;
}

void AttachmentRenderer::install(QTextDocument& document) {
  document.documentLayout()->registerHandler(AttributedString::attachmentObjectType(), &shared());
  // HTML pictures too: Qt's own handler would ask the document for the picture, and a
  // document reads a local file for a file: or path name before any resource provider is
  // asked. Such pictures keep the size their markup gives and draw nothing.
  document.documentLayout()->registerHandler(QTextFormat::ImageObject, &shared());
}

QSizeF AttachmentRenderer::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  if (format.objectType() == QTextFormat::ImageObject) {
    const QTextImageFormat image = format.toImageFormat();
    return image.width() > 0 && image.height() > 0 ? QSizeF(image.width(), image.height())
                                                   : QSizeF();
  }
  auto attachment = AttributedString::attachmentOf(format.toCharFormat());
  return attachment ? attachment->displaySize() : QSizeF();
}

void AttachmentRenderer::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                    const QTextFormat& format) {
  if (format.objectType() == QTextFormat::ImageObject) return;
  auto attachment = AttributedString::attachmentOf(format.toCharFormat());
  if (!attachment || attachment->image.isNull() || !painter) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  attachment->image.draw(*painter, rect);
  painter->restore();
}

}  // namespace ovra::platform
