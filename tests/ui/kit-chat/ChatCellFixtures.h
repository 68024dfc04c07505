// Shared pieces of the chat row tests: a delegate that records what rows report, a parent
// view that records router events, and rows with the visitor id saved.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/View/cell/BaseCellDelegate.h"
#include "platform/foundation/Any.h"
#include "platform/ui/View.h"

namespace ovra::test {

class RecordingCellDelegate : public BaseCellDelegate {
 public:
  bool answersOptional = true;
  int longPresses = 0;
  std::vector<std::shared_ptr<KoxMessageModel>> headClicks;
  int resends = 0;

  void longPress(platform::GestureRecognizer&) override { ++longPresses; }
  void sendCombinaMessage(const std::string&) override {}
  void downFileMessage(const std::string&) override {}
  bool implementsHeadImageClicked() const override { return answersOptional; }
  void headImageClicked(const std::shared_ptr<KoxMessageModel>& m) override {
    headClicks.push_back(m);
  }
  bool implementsReSendMessage() const override { return answersOptional; }
  void reSendMessage(NoxChatMessageBaseCell&) override { ++resends; }
};

class RouterRecorder : public platform::View {
 public:
  using View::View;
  std::vector<std::pair<std::string, std::string>> events;  // name, "content"
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    auto it = info.find("content");
    events.emplace_back(name,
                        it == info.end() ? std::string() : it->second.valueOr<std::string>(""));
  }
};

}  // namespace ovra::test
