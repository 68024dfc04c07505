/*
 * Reads and writes plain text on the system clipboard through Qt, and flattens attributed text
 * before it is written. Nothing is cached here, so each read asks the clipboard again.
 */
#include "platform/ui/Pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <string>

#include "platform/ui/AttributedString.h"
#include "platform/ui/TextAttachment.h"

namespace ovra::platform {

Pasteboard& Pasteboard::general() {
  static Pasteboard instance;
  return instance;
}

QString Pasteboard::string() const {
  QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->text() : QString();
}

void Pasteboard::setString(const QString& text) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
}

bool Pasteboard::hasStrings() const { return !string().isEmpty(); }

void Pasteboard::setAttributedString(const AttributedString& text) { setString(plainText(text)); }

QString Pasteboard::plainText(const AttributedString& text) {
  QString out;
  const QString plain = text.string();
  text.enumerateRuns({0, text.length()}, [&](TextRange run, const TextAttributes& a) {
    if (!a.attachment) {
      out += plain.mid(static_cast<qsizetype>(run.location), static_cast<qsizetype>(run.length));
      return;
    }
    const Any& payload = a.attachment->payload;
    QString code;
    // A payload of a type other than these two leaves code empty, so its attachment adds nothing.
    if (const auto* s = payload.get<std::string>()) code = QString::fromStdString(*s);
    if (const auto* q = payload.get<QString>()) code = *q;
    // One run can span several attachment characters: a length of 3 with the code "[a]" writes
    // "[a][a][a]".
    for (std::size_t i = 0; i < run.length; ++i) out += code;
  });
  return out;
}

}  // namespace ovra::platform
