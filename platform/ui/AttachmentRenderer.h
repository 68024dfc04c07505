// Draws and sizes TextAttachment characters inside QTextDocument layouts, and stands in for
// HTML pictures, which are never read. One shared instance (a Qt text object handler);
// install() registers it on a document.
#pragma once

#include <QObject>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextDocument;

namespace ovra::platform {

class AttachmentRenderer : public QObject, public QTextObjectInterface {
  Q_OBJECT
  Q_INTERFACES(QTextObjectInterface)

 public:
  static AttachmentRenderer& shared();
  // Lets document lay out and draw attachments.
  static void install(QTextDocument& document);

  QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
  void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                  const QTextFormat& format) override;

 private:
  AttachmentRenderer() = default;
};

}  // namespace ovra::platform
