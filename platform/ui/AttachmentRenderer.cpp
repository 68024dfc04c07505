#include "platform/ui/AttachmentRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>

#include "platform/ui/AttributedString.h"

namespace ovra::platform {

AttachmentRenderer& AttachmentRenderer::shared() {
  static AttachmentRenderer renderer;
  return renderer;
}

void AttachmentRenderer::install(QTextDocument& document) {
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  const int attachments = AttributedString::attachmentObjectType();
  if (layout->handlerForObject(attachments) == static_cast<QTextObjectInterface*>(&shared())) {
    return;
  }
  layout->registerHandler(attachments, &shared());
  // HTML pictures too: Qt's own handler would ask the document for the picture, and a
  // document reads a local file for a file: or path name before any resource provider is
  // asked. Such pictures keep the size their markup gives and draw nothing.
  layout->registerHandler(QTextFormat::ImageObject, &shared());
  // A layout lays its document out as soon as it is made, before a picture had a handler to
  // give its size: the paragraphs holding one are laid out again now that it has, in one pass
  // (each pass walks the document, so one per paragraph would cost its square).
  int from = -1;
  int to = -1;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    if (block.text().contains(QChar::ObjectReplacementCharacter)) {
      if (from < 0) from = block.position();
      to = block.position() + block.length();
    }
  }
  if (from >= 0) document.markContentsDirty(from, to - from);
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
