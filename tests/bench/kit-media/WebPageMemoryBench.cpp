// Memory of the web page screen through the real web engine, offscreen at scale 2: a link page
// from a loopback server shown in a pushed screen, then the screen closed, once and then many
// times. For each step it prints the host's resident memory and the allocator's bytes in use,
// and the engine's processes below the host with their resident memory: its helpers (started
// with the engine, kept for the process's life) and the pages' renderers (forked from them).
// Figures only: nothing is asserted.
//   kit_web_page_memory_bench          one opening, then 50 more
//   kit_web_page_memory_bench --smoke  one opening, then 3 more
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWebEngineProfile>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "OvraClientKit/Chat/ViewController/BrakBaseWebViewController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/QtWebView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WebsiteDataStore.h"
#include "tests/support/ui/LoopbackHttpServer.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

struct Process {
  int parent = 0;
  std::string name;
  double residentMb = 0;
};

std::map<int, Process> processes() {
  std::map<int, Process> all;
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream status(entry.path() / "status");
    Process p;
    std::string line;
    bool zombie = false;
    while (std::getline(status, line)) {
      if (line.rfind("Name:", 0) == 0) p.name = line.substr(line.find_first_not_of(" \t", 5));
      if (line.rfind("State:", 0) == 0) zombie = line.find('Z') != std::string::npos;
      if (line.rfind("PPid:", 0) == 0) p.parent = std::stoi(line.substr(5));
      if (line.rfind("VmRSS:", 0) == 0) p.residentMb = std::stod(line.substr(6)) / 1024.0;
    }
    if (!zombie) all[std::stoi(name)] = p;
  }
  return all;
}

struct Figures {
  double hostMb = 0;
  double allocatedMb = 0;
  int helpers = 0;
  double helpersMb = 0;
  int renderers = 0;
  double renderersMb = 0;
};

Figures measure() {
  Figures f;
  const auto all = processes();
  const int self = ::getpid();
  if (all.count(self)) f.hostMb = all.at(self).residentMb;
  f.allocatedMb = double(mallinfo2().uordblks) / (1 << 20);
  for (const auto& [pid, p] : all) {
    if (p.name.rfind("QtWebEngine", 0) != 0) continue;
    // How far below the host: 1 for its children.
    int depth = 1;
    int up = p.parent;
    for (; up != self && up > 1 && all.count(up); up = all.at(up).parent) ++depth;
    if (up != self) continue;
    if (depth == 1) {
      ++f.helpers;
      f.helpersMb += p.residentMb;
    } else {
      ++f.renderers;
      f.renderersMb += p.residentMb;
    }
  }
  return f;
}

void print(const char* step, const Figures& f) {
  std::printf(
      "%-34s host %7.1f MB (allocated %6.1f)  helpers %d: %6.1f MB  renderers %d: %6.1f MB\n", step,
      f.hostMb, f.allocatedMb, f.helpers, f.helpersMb, f.renderers, f.renderersMb);
  std::fflush(stdout);
}

// How long one step may wait for the engine: only an engine that cannot start reaches it, even
// on two busy cores.
constexpr std::chrono::milliseconds kEngineBound = std::chrono::seconds(120);

// Qt's event loop (the engine answers through it) and the driver's clock, until done() or the
// bound of real time.
bool runUntil(test::UiTestDriver& ui, const std::function<bool()>& done,
              std::chrono::milliseconds bound) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < bound.count()) {
    QEventLoop loop;
    QTimer::singleShot(20, &loop, &QEventLoop::quit);
    loop.exec();
    ui.advance(platform::QtWebView::kRendererMemoryCheckInterval);
  }
  return done();
}

void settle(test::UiTestDriver& ui) {
  runUntil(
      ui, [] { return false; }, 2s);
}

const char kPage[] =
    "<html><head><title>常见问题</title></head><body style='font:16px sans-serif'>"
    "<h1>常见问题</h1><p id='p'>订单提交后多久发货？一般 24 小时内发货。</p>"
    "<script>for (let i = 0; i < 200; ++i) {"
    "  const p = document.createElement('p'); p.textContent = '第 ' + i + ' 条：如何申请退款？';"
    "  document.body.appendChild(p); }</script></body></html>";

class Bench {
 public:
  Bench() {
    server_.page("/faq", kPage);
    nav_ = std::make_shared<platform::NavigationController>(
        std::make_shared<platform::ViewController>());
    ui_.setRootViewController(nav_);
    ui_.drain();
  }
  test::UiTestDriver& ui() { return ui_; }

  // Opens the link page and waits until it has loaded; false when it did not.
  bool open() {
    auto web = std::make_shared<BrakBaseWebViewController>();
    web->setUrlString(server_.url("/faq").toStdString());
    nav_->pushViewController(web, false);
    ui_.drain();
    platform::WebView* page = web->webView();
    return page && runUntil(
                       ui_,
                       [&] {
                         return !page->isLoading() && page->estimatedProgress() >= 1.0 &&
                                page->httpStatusCode() == 200;
                       },
                       kEngineBound);
  }
  // Closes the screen and waits until the engine has let its page go.
  bool close() {
    QPointer<QWebEngineProfile> profile = platform::WebsiteDataStore::defaultDataStore().profile();
    nav_->popViewController(false);
    ui_.drain();
    return runUntil(
        ui_, [&] { return profile.isNull() && measure().renderers == 0; }, kEngineBound);
  }

 private:
  test::UiTestDriver ui_;
  test::LoopbackHttpServer server_;
  std::shared_ptr<platform::NavigationController> nav_;
};

}  // namespace
}  // namespace ovra

// Ends the process once its figures are out: the engine's own threads can still be running
// while the statics are destroyed (see tests/support/ui/WebEngineProcess.h). The sanitizer
// builds keep the normal exit for their leak check.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define OVRA_BENCH_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define OVRA_BENCH_SANITIZED 1
#endif

int finish(int code) {
#if defined(OVRA_BENCH_SANITIZED)
  return code;
#else
  std::fflush(nullptr);
  std::_Exit(code);
#endif
}

int main(int argc, char** argv) {
  const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
  const int openings = smoke ? 3 : 50;
  // The engine's set-up, before the application object: as root it needs its sandbox switch.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  ovra::test::UiTestDriver::ensureApplication();
  ovra::Bench bench;
  ovra::settle(bench.ui());
  ovra::print("before any page", ovra::measure());
  if (!bench.open()) {
    std::fprintf(stderr, "the web engine did not load the page\n");
    return finish(1);
  }
  ovra::settle(bench.ui());
  ovra::print("a link page shown", ovra::measure());
  const bool closed = bench.close();
  ovra::settle(bench.ui());
  ovra::print(closed ? "its screen closed" : "its screen closed (engine still busy)",
              ovra::measure());
  for (int i = 0; i < openings; ++i) {
    if (!bench.open() || !bench.close()) {
      std::fprintf(stderr, "opening %d did not load or close\n", i + 2);
      return finish(1);
    }
  }
  ovra::settle(bench.ui());
  const std::string step = "after " + std::to_string(openings) + " more openings";
  ovra::print(step.c_str(), ovra::measure());
  return finish(0);
}
