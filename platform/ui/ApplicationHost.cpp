/*
 * Sets up the Qt application, the main queue, the default font and the state bridge in that order,
 * and takes them down in reverse.
 */
#include "platform/ui/ApplicationHost.h"

#include <QApplication>
#include <QGuiApplication>

#include "platform/ui/Application.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/QtMainQueue.h"

namespace ovra::platform {

ApplicationHost::ApplicationHost(int& argc, char** argv) {
  // If the host already has an application, ownedApp_ stays empty and the destructor leaves that
  // application alone.
  if (!QApplication::instance()) ownedApp_ = std::make_unique<QApplication>(argc, argv);
  queue_ = std::make_unique<QtMainQueue>();
  MainQueue::setCurrent(queue_.get());
  FontAliases::shared().applyDefaultFont();
  stateBridge_ = std::make_unique<QObject>();
  // stateBridge_ is the connection's context object: destroying it disconnects the lambda, even
  // when qApp lives on.
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, stateBridge_.get(),
                   [](Qt::ApplicationState state) {
                     auto& app = Application::shared();
                     switch (state) {
                       case Qt::ApplicationActive:
                         app.didBecomeActive();
                         break;
                       case Qt::ApplicationInactive:
                         app.willResignActive();
                         break;
                       case Qt::ApplicationHidden:
                       case Qt::ApplicationSuspended:
                         app.didEnterBackground();
                         break;
                     }
                   });
}

ApplicationHost::~ApplicationHost() {
  // State changes stop first, then the queue is uninstalled before it is destroyed, so MainQueue
  // does not keep a dangling pointer.
  stateBridge_.reset();
  MainQueue::setCurrent(nullptr);
  queue_.reset();
  ownedApp_.reset();
}

int ApplicationHost::exec() { return QApplication::exec(); }

}  // namespace ovra::platform
