// A desktop host of the kit: a phone-sized window with a home screen that connects to the
// stand-in service, shows the connection and the unread count and opens the chat screen.
// Usage: host-app [--run-file <run.json>] [--screens <folder>] [--live]
//                 [--broker <broker script> --broker-dir <its folder>]
// Without DISPLAY and WAYLAND_DISPLAY it runs offscreen, walks its screens and exits. With
// --live (in a real window, e.g. under Xvfb) it drives the visitor's whole path and exits;
// the broker options let that path stop and start the stand-in's broker for an outage.
// Ctrl+Q quits, as the window's close does.
#include <unistd.h>

#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeySequence>
#include <QScreen>
#include <QShortcut>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "HostBannerView.h"
#include "HostHomeViewController.h"
#include "HostLiveScript.h"
#include "HostRunFiles.h"
#include "HostWalk.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/MainQueue.h"
#include "platform/ui/ApplicationHost.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/Window.h"

namespace {

using ovra::platform::Json;

bool hasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

Json readRunFile(const std::string& path) {
  std::ifstream in(path);
  return ovra::platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
      .value_or(Json());
}

}  // namespace

int main(int argc, char** argv) {
  std::string runFile;
  QString screens = QStringLiteral("screens/host-app");
  bool live = false;
  host::HostLiveScript::Broker broker;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--run-file" && i + 1 < argc) {
      runFile = argv[++i];
    } else if (arg == "--broker" && i + 1 < argc) {
      broker.script = argv[++i];
    } else if (arg == "--broker-dir" && i + 1 < argc) {
      broker.dir = argv[++i];
    } else if (arg == "--screens" && i + 1 < argc) {
      screens = QString::fromLocal8Bit(argv[++i]);
    } else if (arg == "--live") {
      live = true;
    } else {
      std::cerr << "usage: host-app [--run-file <run.json>] [--screens <folder>] [--live]"
                   " [--broker <script> --broker-dir <folder>]\n";
      return 64;
    }
  }
  const bool offscreen = !hasDisplay();
  if (offscreen) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // As root the web engine refuses to start without its sandbox switch, and would take the
  // host down with it when the first page opens.
  if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);

  ovra::platform::HostConfig::configure(
      {.bundleId = "com.ovra.hostapp", .appName = "客服演示", .version = "1.0", .build = "1"});
  ovra::platform::ApplicationHost app(argc, argv);
  QGuiApplication::setApplicationDisplayName(QStringLiteral("客服演示"));
  const double scale = offscreen || !QGuiApplication::primaryScreen()
                           ? 2.0
                           : QGuiApplication::primaryScreen()->devicePixelRatio();
  ovra::platform::ScreenProfile::main().configure({375, 812}, scale, {44, 0, 34, 0});

  host::HostRunFiles::setCommandLine(runFile);
  const std::string chosen = host::HostRunFiles::current();
  const Json run = readRunFile(chosen);
  if (!run.is_object() || !run.contains("online")) {
    std::cerr << "host-app: cannot read the run file " << chosen
              << " (start the stand-in with scripts/demo, or pass --run-file)" << std::endl;
    return 1;
  }
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kMqttPortSetting,
                                         std::to_string(run["broker"].value("port", 0)));
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kCaFileSetting,
                                         run["broker"].value("caFile", std::string()));
  // The service signs log reports with a suffix of its own; without it every report is refused.
  ovra::platform::HostConfig::setSetting(ovra::KoxClient::kLogReportSuffixSetting,
                                         run.value("logReportSuffix", std::string()));

  ovra::platform::Window window;
  auto home = std::make_shared<host::HostHomeViewController>();
  window.setRootViewController(std::make_shared<ovra::platform::NavigationController>(home));
  window.makeKeyAndVisible();
  // Shown offscreen too: the walk then renders what a visitor's window would show.
  if (QGraphicsView* view = window.show()) view->setWindowTitle(QStringLiteral("客服演示"));
  // Banners are shown inside the window: the desktop's own notifications are not used.
  ovra::platform::ObserverToken banners = ovra::platform::LocalNotificationCenter::shared().observe(
      [&window](const ovra::platform::DeliveredLocalNotification& shown) {
        host::HostBannerView::show(window.rootView(), shown.request.title, shown.request.subtitle);
      });

  auto& kit = ovra::OvraClientKit::sharedOvraKit();
  const Json& online = run["online"];
  kit.initSDK(ovra::OvraInitOption(
      false, run.value("apiUrl", std::string()), run.value("onlineUrl", std::string()),
      online.value("accessId", std::string()), online.value("accessSecret", std::string()),
      online.value("enterpriseId", std::string()), Json::object()));
  kit.connect(
      // A live run is a new visitor each time, so the stand-in's conversation starts afresh.
      ovra::OvraConnectOption(
          live ? "host-app-live-" + std::to_string(::getpid()) : std::string("host-app-visitor"),
          "桌面访客", "", "", Json::object()),
      [] { std::cout << "host-app: connected" << std::endl; },
      [](std::int64_t code, const std::string& text) {
        std::cerr << "host-app: connect failed " << code << " " << text << std::endl;
      },
      [] {});

  // Quits cleanly: the kit disconnects first, whatever the service answers.
  auto quit = [] {
    ovra::OvraClientKit::sharedOvraKit().disconnect(
        std::nullopt, [] { QCoreApplication::quit(); },
        [](std::int64_t, const std::string&) { QCoreApplication::quit(); });
    ovra::platform::MainQueue::current().postAfter(std::chrono::seconds(3),
                                                   [] { QCoreApplication::quit(); });
  };
  if (QGraphicsView* view = window.graphicsView()) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), view->window());
    shortcut->setContext(Qt::ApplicationShortcut);
    QObject::connect(shortcut, &QShortcut::activated, quit);
  }

  if (live && !offscreen) {
    int liveCode = 2;
    host::HostLiveScript script(window, screens, run, broker, [&liveCode, quit](int code) {
      liveCode = code;
      std::cout << "host-app: alive at the end of the live run" << std::endl;
      quit();
    });
    script.start();
    app.exec();
    return liveCode;
  }
  if (!offscreen) return app.exec();

  int exitCode = 2;
  host::HostWalk walk(window, screens, [&exitCode](int code) {
    exitCode = code;
    ovra::OvraClientKit::sharedOvraKit().disconnect(
        std::nullopt, [] { QCoreApplication::quit(); },
        [](std::int64_t, const std::string&) { QCoreApplication::quit(); });
    // Whatever the service answers, the walk ends soon.
    ovra::platform::MainQueue::current().postAfter(std::chrono::seconds(3),
                                                   [] { QCoreApplication::quit(); });
  });
  walk.start();
  app.exec();
  return exitCode;
}
