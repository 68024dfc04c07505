// Files a service could send that would run a script and fetch what they refer to from a
// loopback server, were they let: the tests of each way a file opens show that none of it
// happens. Green as written; their script would turn them red and set their title to "ran".
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/ui/LoopbackHttpServer.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/support/ui/WebEngineProcess.h"

namespace ovra::test {

// at: the server's address, without a trailing slash.
inline std::string scriptedHtml(const std::string& at, const std::string& title) {
  return "<html><head><title>" + title + "</title><link rel='stylesheet' href='" + at +
         "/style.css'></head><body style='margin:0;background:#34c759'><p>" + title +
         "</p><img src='" + at + "/picture.png'><iframe src='" + at +
         "/frame'></iframe><script>document.title='ran';"
         "document.body.style.background='#ff3b30';fetch('" +
         at + "/ran');</script></body></html>";
}

inline std::string scriptedSvg(const std::string& at, const std::string& title) {
  return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
         "width='300' height='300'><title>" +
         title + "</title><rect id='r' width='300' height='300' fill='#34c759'/><image href='" +
         at +
         "/picture.png' width='10' height='10'/><script>document.title='ran';"
         "document.getElementById('r').setAttribute('fill','#ff3b30');fetch('" +
         at + "/ran');</script></svg>";
}

// Whatever such a file refers to would have been asked for before its page finished; a request
// still on its way has a moment to arrive. Then none may have come.
inline void expectScriptedFileFetchedNothing(const LoopbackHttpServer& server, UiTestDriver& ui) {
  const char* const paths[] = {"/style.css", "/picture.png", "/frame", "/ran"};
  runEngineUntil(
      [&] {
        for (const char* path : paths) {
          if (server.got(path)) return true;
        }
        return false;
      },
      1000, ui);
  for (const char* path : paths) {
    EXPECT_FALSE(server.got(path)) << path;
  }
}

}  // namespace ovra::test
