// Styled text with the platform's semantics: positions and ranges in UTF-16 code
// units, attachments as single U+FFFC characters carrying a payload, links and tappable
// highlights that move with edits. Backed by a QTextDocument (one per value, made when first
// needed, so empty and moved-from values cost none; copies clone).
//
//   AttributedString s = AttributedString::fromHtml("<a href='x'>hi</a> [smile]");
//   TextAttributes a;  a.font = font;  s.addAttributes({0, s.length()}, a);
//   s.replaceCharacters(s.find("[smile]"), AttributedString::withAttachment(picture));
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/foundation/Text.h"
#include "platform/ui/TextAttributes.h"

class QTextDocument;
class QTextCharFormat;

namespace ovra::platform {

class AttributedString {
 public:
  AttributedString();
  explicit AttributedString(const QString& text, const TextAttributes& attributes = {});
  ~AttributedString();
  AttributedString(const AttributedString& other);
  AttributedString& operator=(const AttributedString& other);
  AttributedString(AttributedString&& other) noexcept;
  AttributedString& operator=(AttributedString&& other) noexcept;

  // Imports HTML without reading anything it names: no file and no address is opened, for a
  // background picture, a linked or @imported style sheet or a picture alike; it looks as it
  // would with nothing there (pictures keep the size their markup gives and draw nothing).
  // Links keep targets. Time is linear in html: markup past what HtmlImportBudget admits is
  // left out, and *cut set.
  static AttributedString fromHtml(const QString& html, bool* cut = nullptr);
  // A one-character string holding the attachment.
  static AttributedString withAttachment(const TextAttachment& attachment,
                                         const TextAttributes& attributes = {});

  // Plain text: paragraph breaks as "\n", attachments as U+FFFC.
  QString string() const;
  std::size_t length() const;
  bool isEmpty() const { return length() == 0; }
  // UTF-16 range of the first occurrence of text at or after from; not found: {kNotFound, 0}.
  TextRange find(const QString& text, std::size_t from = 0) const;

  // Applies the attributes that are set over range (clamped). attachment is ignored.
  void addAttributes(TextRange range, const TextAttributes& attributes);
  void setParagraphStyle(TextRange range, const ParagraphStyle& style);
  // Removes links, highlights, background and kern over range.
  void removeDecorations(TextRange range);

  // Attributes at index; effective gets the run of identical attributes around it. The runs
  // are read once per version of the text, so asking at every index or run costs the text's
  // length once.
  TextAttributes attributesAt(std::size_t index, TextRange* effective = nullptr) const;
  ParagraphStyle paragraphStyleAt(std::size_t index) const;
  // Visits runs of identical character attributes inside range, in order.
  void enumerateRuns(TextRange range,
                     const std::function<void(TextRange, const TextAttributes&)>& visit) const;
  // Attachments in text order with their positions.
  std::vector<std::pair<std::size_t, std::shared_ptr<const TextAttachment>>> attachments() const;
  // Highlight runs in text order.
  std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>> highlights() const;
  // The highlight runs, each whole, that have a character in range, in text order: as many runs
  // read as they have and about the logarithm of the text's.
  std::vector<std::pair<TextRange, std::shared_ptr<const TextHighlight>>> highlightsIn(
      TextRange range) const;

  // Edits (ranges clamped). Inserted plain text takes the attributes of the character
  // before it, never its attachment.
  void replaceCharacters(TextRange range, const AttributedString& replacement);
  void replaceCharacters(TextRange range, const QString& text);
  void insert(std::size_t index, const AttributedString& text);
  void append(const AttributedString& text);
  void deleteCharacters(TextRange range);
  // Runs make, which edits this text, as one change: each edit then costs what it touches, not
  // the length of its paragraph, so a text edited in many places costs its length once.
  void edits(const std::function<void(AttributedString&)>& make);
  AttributedString substring(TextRange range) const;

  // The backing document, for layout and drawing by the text views.
  const QTextDocument& document() const { return doc(); }
  // The same for a text layout that lays this text out in place: it may set the document's
  // width, default font and text option, never its characters or formats.
  QTextDocument& documentForLayout() { return doc(); }
  // Copies this text into target (replacing its content).
  void copyInto(QTextDocument& target) const;
  // Reads a document's content back (the inverse of copyInto).
  static AttributedString fromDocument(const QTextDocument& source);

  // Property ids and object type used inside the document (for the text views only).
  static int attachmentObjectType();
  static int attachmentProperty();
  static int highlightProperty();
  static std::shared_ptr<const TextAttachment> attachmentOf(const QTextCharFormat& format);
  static std::shared_ptr<const TextHighlight> highlightOf(const QTextCharFormat& format);
  // format without attachment data, for text typed next to an attachment.
  static QTextCharFormat plainFormat(const QTextCharFormat& format);

 private:
  struct RunTable;

  TextRange clamp(TextRange range) const;
  QTextDocument& doc() const;
  // The runs of the text as it is now (read when first asked for after an edit).
  const RunTable& runTable() const;
  // Every edit calls it: the runs read before no longer hold, and outside edits() Qt lays the
  // edited paragraph out again (counted in the work meter).
  void edited();
  mutable std::unique_ptr<QTextDocument> doc_;
  mutable std::shared_ptr<const RunTable> runs_;
  int batching_ = 0;  // edits() running on this text
};

}  // namespace ovra::platform
