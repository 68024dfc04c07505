#include "platform/ui/AttachmentRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

#include "platform/ui/AttributedString.h"

namespace ovra::platform {

AttachmentRenderer& AttachmentRenderer::shared() {
  static AttachmentRenderer renderer;
  return renderer;
}

void AttachmentRenderer::install(QTextDocument& document) {
  document.documentLayout()->registerHandler(AttributedString::attachmentObjectType(), &shared());
}

QSizeF AttachmentRenderer::intrinsicSize(QTextDocument*, int, const QTextFormat& format) {
  auto attachment = AttributedString::attachmentOf(format.toCharFormat());
  return attachment ? attachment->displaySize() : QSizeF();
}

void AttachmentRenderer::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                    const QTextFormat& format) {
  auto attachment = AttributedString::attachmentOf(format.toCharFormat());
  if (!attachment || attachment->image.isNull() || !painter) return;
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  attachment->image.draw(*painter, rect);
  painter->restore();
}

}  // namespace ovra::platform
