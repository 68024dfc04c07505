// The conversation screen against a stand-in and broker of its own, which a test may stop and
// start (an outage) without disturbing the suites that share the common one.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "tests/integration/kit-chat/ChatServiceFixture.h"
#include "tests/support/devservice/DevserviceTestClient.h"

namespace ovra::test {

class PrivateServiceChatFixture : public ChatServiceFixture {
 protected:
  explicit PrivateServiceChatFixture(std::string name) : name_(std::move(name)) {}
  void SetUp() override {
    service = std::make_unique<devservice::test::PrivateDevservice>(name_);
    ASSERT_TRUE(service->started()) << "no private stand-in";
    // The fixture reads the stand-in it talks to from the run file named here.
    ::setenv("OVRA_DEVSERVICE_RUN", service->runFile().c_str(), 1);
    ChatServiceFixture::SetUp();
  }
  void TearDown() override {
    ChatServiceFixture::TearDown();
    service.reset();
  }

  std::unique_ptr<devservice::test::PrivateDevservice> service;

 private:
  std::string name_;
};

}  // namespace ovra::test
