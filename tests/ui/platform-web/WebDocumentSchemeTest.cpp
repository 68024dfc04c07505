// The addresses under which web views hand the engine their documents: each document gets an
// address of its own that nothing else answers to, and only the exact address a view was given
// names it (no path, query or other token reaches it, nor any file).
#include <gtest/gtest.h>

#include <QSet>
#include <QUrl>

#include "platform/ui/WebDocumentScheme.h"

namespace ovra::platform {
namespace {

TEST(WebDocumentScheme, OnlyTheAddressADocumentWasGivenNamesIt) {
  WebDocumentScheme documents;
  const QUrl pdf = documents.add({.bytes = "%PDF-1.4", .mimeType = "application/pdf"});
  const QUrl file = documents.add({.filePath = "/tmp/report.docx", .mimeType = "application/zip"});
  EXPECT_TRUE(WebDocumentScheme::isDocumentUrl(pdf));
  EXPECT_TRUE(documents.contains(pdf));
  EXPECT_TRUE(documents.contains(file));
  EXPECT_NE(pdf, file);
  const QString token = pdf.host();
  EXPECT_EQ(token.size(), 32) << "128 random bits";
  struct Case {
    QString address;
    const char* why;
  };
  const Case others[] = {
      {pdf.toString() + "etc/passwd", "a path under it"},
      {pdf.toString() + "../tmp/report.docx", "a path out of it"},
      {pdf.toString() + "?file=/tmp/report.docx", "a query"},
      {"ovra-doc://" + token + ":8080/", "a port"},
      {"ovra-doc://user@" + token + "/", "a user"},
      {"ovra-doc://" + QString(token).replace(0, 1, token[0] == 'a' ? "b" : "a") + "/",
       "another token"},
      {"ovra-doc:///tmp/report.docx", "a file's path"},
      {"https://" + token + "/", "another scheme"},
  };
  for (const Case& c : others) {
    SCOPED_TRACE(c.why);
    EXPECT_FALSE(documents.contains(QUrl(c.address))) << c.address.toStdString();
  }
  documents.remove(pdf);
  EXPECT_FALSE(documents.contains(pdf));
  EXPECT_TRUE(documents.contains(file));
}

TEST(WebDocumentScheme, EveryDocumentGetsAFreshAddress) {
  WebDocumentScheme documents;
  QSet<QString> tokens;
  for (int i = 0; i < 1000; ++i) tokens.insert(documents.add({.bytes = "same"}).host());
  EXPECT_EQ(tokens.size(), 1000);
}

}  // namespace
}  // namespace ovra::platform
