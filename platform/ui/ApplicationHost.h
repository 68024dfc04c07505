// Qt bootstrap for the kit: makes the QApplication if the host has none, installs a
// QtMainQueue as the main queue, loads the font aliases and bridges Qt's application state to
// Application / AppLifecycle. The host owns one for the life of its UI.
//
//   int main(int argc, char** argv) {
//     ovra::platform::ApplicationHost host(argc, argv);
//     ... build windows ...
//     return host.exec();
//   }
#pragma once

#include <memory>

class QApplication;
class QObject;

namespace ovra::platform {

class QtMainQueue;

class ApplicationHost {
 public:
  ApplicationHost(int& argc, char** argv);
  ~ApplicationHost();
  ApplicationHost(const ApplicationHost&) = delete;
  ApplicationHost& operator=(const ApplicationHost&) = delete;

  // Runs the Qt event loop.
  int exec();
  QtMainQueue& mainQueue() { return *queue_; }

 private:
  std::unique_ptr<QApplication> ownedApp_;
  std::unique_ptr<QtMainQueue> queue_;
  std::unique_ptr<QObject> stateBridge_;
};

}  // namespace ovra::platform
