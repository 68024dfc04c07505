// What the HTML import tests feed the importer and how they see it touch a file: a temporary
// folder (and /dev/zero) watched with inotify for IN_OPEN, with one resource path that holds
// in turn a red picture, a style sheet that colours text and imports a second one, nothing,
// a named pipe whose opening would block, or a link to /dev/zero; plus the HTML forms that
// name a resource.
//
//   FileOpenWatch watch;
//   AttributedString::fromHtml(form.with(watch.place(form.resource)));
//   EXPECT_EQ(watch.takeOpenedNames(), "");
#pragma once

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ovra::test {

class FileOpenWatch {
 public:
  // What stands at resourcePath(): the files a form names, nothing, or what would hang or
  // exhaust an importer that opened it.
  enum class Resource { Picture, StyleSheet, Absent, Pipe, DevZero };

  FileOpenWatch() {
    QImage red(16, 16, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    red.save(path("red.png"), "PNG");
    // A second sheet, imported by the first, itself naming a picture.
    write("more.css", "p { background-image: url(" + path("red.png").toStdString() + "); }\n");
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0) ::inotify_add_watch(fd_, dir_.path().toLocal8Bit().constData(), IN_OPEN);
    // Opens of /dev/zero show on the device itself (a link to it is opened there).
    if (fd_ >= 0) devZeroWatched_ = ::inotify_add_watch(fd_, "/dev/zero", IN_OPEN) >= 0;
  }
  ~FileOpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileOpenWatch(const FileOpenWatch&) = delete;
  FileOpenWatch& operator=(const FileOpenWatch&) = delete;

  bool valid() const { return fd_ >= 0 && devZeroWatched_ && dir_.isValid(); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // The one path every form names, so that a text looks the same whatever stands there.
  QString resourcePath() const { return path("resource"); }
  // Puts kind at resourcePath() (what was there goes) and returns the path.
  QString place(Resource kind) {
    const QByteArray at = resourcePath().toLocal8Bit();
    ::unlink(at.constData());
    switch (kind) {
      case Resource::Picture:
        QFile::copy(path("red.png"), resourcePath());
        break;
      case Resource::StyleSheet:
        // Red text on a red ground, importing the second sheet.
        write("resource", "@import url(" + path("more.css").toStdString() +
                              ");\np, td, th, body, span { color: #ff0000; "
                              "background-color: #ff0000; }\n");
        break;
      case Resource::Absent:
        break;
      case Resource::Pipe:
        ::mkfifo(at.constData(), 0600);
        break;
      case Resource::DevZero:
        (void)::symlink("/dev/zero", at.constData());
        break;
    }
    (void)takeOpens();  // the test's own writes
    return resourcePath();
  }
  // The names opened since the last call ("/dev/zero" for the device).
  std::vector<std::string> takeOpens() {
    std::vector<std::string> opened;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if (event->mask & IN_OPEN) opened.emplace_back(event->len ? event->name : "/dev/zero");
        p += sizeof(inotify_event) + event->len;
      }
    }
    return opened;
  }
  // The same, as one line for a failure message ("" when nothing was opened).
  std::string takeOpenedNames() {
    std::string out;
    for (const auto& name : takeOpens()) out += (out.empty() ? "" : ", ") + name;
    return out;
  }

 private:
  void write(const QString& name, const std::string& text) {
    QFile f(path(name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
  }

  QTemporaryDir dir_;
  int fd_ = -1;
  bool devZeroWatched_ = false;
};

// Keeps a named pipe from blocking whoever opens it for reading: a writer waits to open it
// and lets go at once (the reader then reads an empty pipe), for every open until release().
// So an importer that opens the pipe returns instead of blocking for good, and the test fails
// on the open it saw rather than hanging.
class FifoUnblocker {
 public:
  explicit FifoUnblocker(QString path) : path_(std::move(path)) {
    writer_ = std::thread([this] {
      const QByteArray name = path_.toLocal8Bit();
      for (;;) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);  // waits for a reader
        if (fd >= 0) ::close(fd);
        if (done_ || fd < 0) return;
      }
    });
  }
  ~FifoUnblocker() { release(); }
  FifoUnblocker(const FifoUnblocker&) = delete;
  FifoUnblocker& operator=(const FifoUnblocker&) = delete;

  // Stops the writer: a reader of our own lets its last open through.
  void release() {
    if (!writer_.joinable()) return;
    done_ = true;
    const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    writer_.join();
    if (fd >= 0) ::close(fd);
  }

 private:
  QString path_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

// One HTML form that names a resource: %1 stands for the resource's path. Whatever stands
// there, the text must look as it does when nothing does.
struct HtmlResourceForm {
  const char* name;
  const char* html;
  FileOpenWatch::Resource resource;  // what it names: a picture or a style sheet
  QString with(const QString& file) const { return QString::fromUtf8(html).arg(file); }
};

// Every form whose resource Qt's HTML importer reads, found by watching it (and a few that
// it reads at layout or never, which must stay so).
inline const std::vector<HtmlResourceForm>& htmlResourceForms() {
  static const std::vector<HtmlResourceForm> forms = {
      {"style background-image", "<p style=\"background-image:url(%1)\">文字 text</p>",
       FileOpenWatch::Resource::Picture},
      {"style background-image file: URL",
       "<p style=\"background-image:url(file://%1)\">文字 text</p>",
       FileOpenWatch::Resource::Picture},
      {"style background shorthand",
       "<p>文字 <span style=\"background: #00ff00 url('%1') no-repeat\">text</span></p>",
       FileOpenWatch::Resource::Picture},
      {"body background", "<body background=\"%1\"><p>文字 text</p></body>",
       FileOpenWatch::Resource::Picture},
      {"body style background-image",
       "<body style=\"background-image:url(%1)\"><p>文字 text</p></body>",
       FileOpenWatch::Resource::Picture},
      {"table background", "<table background=\"%1\"><tr><td>文字 text</td></tr></table>",
       FileOpenWatch::Resource::Picture},
      {"tr background", "<table><tr background=\"%1\"><td>文字 text</td></tr></table>",
       FileOpenWatch::Resource::Picture},
      {"td background", "<table><tr><td background=\"%1\">文字 text</td></tr></table>",
       FileOpenWatch::Resource::Picture},
      {"th background", "<table><tr><th background=\"%1\">文字 text</th></tr></table>",
       FileOpenWatch::Resource::Picture},
      {"td style background-image",
       "<table><tr><td style=\"background-image:url(%1)\">文字 text</td></tr></table>",
       FileOpenWatch::Resource::Picture},
      {"style sheet background-image",
       "<style>p { background-image: url(%1); }</style><p>文字 text</p>",
       FileOpenWatch::Resource::Picture},
      {"link style sheet",
       "<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\" /><p>文字 text</p>",
       FileOpenWatch::Resource::StyleSheet},
      {"link in head",
       "<head><link type=\"text/css\" href=\"%1\"></head><body><p>文字 text</p></body>",
       FileOpenWatch::Resource::StyleSheet},
      {"style @import url()", "<style>@import url(%1);</style><p>文字 text</p>",
       FileOpenWatch::Resource::StyleSheet},
      {"style @import string", "<style>@import \"%1\" screen;</style><p>文字 text</p>",
       FileOpenWatch::Resource::StyleSheet},
      {"img src", "<p>文字 <img src=\"%1\" width=\"16\" height=\"16\"> text</p>",
       FileOpenWatch::Resource::Picture},
      {"img src file: URL, no size", "<p>文字 <img src=\"file://%1\"> text</p>",
       FileOpenWatch::Resource::Picture},
      {"img floating, no size", "<p>文字 <img src=\"%1\" style=\"float: right\"> text</p>",
       FileOpenWatch::Resource::Picture},
      {"list-style-image", "<ul style=\"list-style-image:url(%1)\"><li>文字 text</li></ul>",
       FileOpenWatch::Resource::Picture},
      {"a href", "<p><a href=\"%1\">文字 text</a></p>", FileOpenWatch::Resource::Picture},
  };
  return forms;
}

// Each form, shown by show (what a person would see: pixels, and text in the picture's text
// keys), against the same form with nothing at the path: naming the picture or the sheet opens
// nothing and looks the same; then a pipe and /dev/zero, tried only where the plain file was
// not opened, so a broken importer fails here instead of blocking for good or filling the
// memory.
inline void expectEveryFormOpensNothing(FileOpenWatch& watch,
                                        const std::function<QImage(const QString& html)>& show) {
  using Resource = FileOpenWatch::Resource;
  for (const HtmlResourceForm& form : htmlResourceForms()) {
    SCOPED_TRACE(form.name);
    const QImage absent = show(form.with(watch.place(Resource::Absent)));
    const QImage shown = show(form.with(watch.place(form.resource)));
    const std::string opened = watch.takeOpenedNames();
    EXPECT_EQ(opened, "") << "files opened";
    EXPECT_EQ(shown.text().toStdString(), absent.text().toStdString());
    EXPECT_TRUE(shown == absent) << "looks other than with nothing there";
    if (!opened.empty()) {
      ADD_FAILURE() << "a pipe and /dev/zero not tried: one would block, the other fill memory";
      continue;
    }
    {
      FifoUnblocker unblocker(watch.place(Resource::Pipe));
      const QImage fromPipe = show(form.with(watch.resourcePath()));
      EXPECT_EQ(watch.takeOpenedNames(), "") << "the pipe was opened";
      EXPECT_TRUE(fromPipe == absent) << "a pipe changed the look";
    }
    const QImage fromZero = show(form.with(watch.place(Resource::DevZero)));
    EXPECT_EQ(watch.takeOpenedNames(), "") << "/dev/zero was opened";
    EXPECT_TRUE(fromZero == absent) << "/dev/zero changed the look";
  }
}

}  // namespace ovra::test
