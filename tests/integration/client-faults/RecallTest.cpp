// Recall of an acknowledged message through the stand-in: "[REVOKE]" goes out with the
// server id, the "[REVOKE ACK]" changes nothing, the acknowledgement settles the recall once.
#include <gtest/gtest.h>

#include <string>

#include "OvraClientLib/Src/Message/KoxMessageRevokeOption.h"
#include "tests/integration/client-faults/ClientFaultsFixture.h"

namespace ovra::faults {
namespace {

class RecallTest : public ClientFaultsTest {
 protected:
  std::shared_ptr<SendRecord> revoke(const std::shared_ptr<OvraMessage>& message,
                                     const std::string& msgId) {
    return recordSend(message, false, [&](auto progress, auto success, auto error) {
      client->revokeMessage(KoxMessageRevokeOption(user(1).userId, message, msgId),
                            std::move(progress), std::move(success), std::move(error));
    });
  }
};

TEST_F(RecallTest, AcknowledgedMessageIsRecalledByItsServerId) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  auto sent = sendText("to be recalled");
  ASSERT_TRUE(waitFor([&] { return sent->outcomes() > 0; }));
  ASSERT_EQ(sent->successes, 1);
  // The acknowledged envelope carries no server id: the stand-in knows it.
  const std::string serverId = serverIdOf(sent->message->messageUUID);
  ASSERT_FALSE(serverId.empty());

  auto recall = revoke(sent->message, serverId);
  ASSERT_TRUE(waitFor([&] { return recall->outcomes() > 0; }));
  settle();
  EXPECT_EQ(recall->successes, 1);
  EXPECT_EQ(recall->progressCalls, 1);
  EXPECT_TRUE(recall->errors.empty());
  EXPECT_EQ(sent->successes, 1);
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  // "[REVOKE ACK]" reached the client and is not a message.
  EXPECT_TRUE(events->received.empty());

  const std::string expected =
      "[REVOKE]|" + user(0).appId + "|" + user(0).userId + "|" + user(1).userId + "|" + serverId;
  const platform::Json got = received();
  int seen = 0;
  for (const auto& up : got["upstream"]) seen += up.value("text", "") == expected;
  EXPECT_EQ(seen, 1) << expected;
}

TEST_F(RecallTest, UnknownServerIdStaysPendingAndEmptyIdIsRefused) {
  ASSERT_NO_FATAL_FAILURE(connectAndSync(0));
  auto sent = sendText("not known under that id");
  ASSERT_TRUE(waitFor([&] { return sent->outcomes() > 0; }));

  // The stand-in answers only "[REVOKE ACK]": nothing confirms the recall.
  auto unknown = revoke(sent->message, "no-such-server-id");
  ASSERT_TRUE(waitForService([](const platform::Json& got) {
    for (const auto& up : got["upstream"]) {
      if (up.value("text", "").ends_with("|no-such-server-id")) return true;
    }
    return false;
  }));
  settle(1s);
  EXPECT_EQ(unknown->outcomes(), 0);
  EXPECT_EQ(client->mutableSendingDictionary().size(), 1u);
  EXPECT_TRUE(events->received.empty());

  auto empty = revoke(sent->message, "");
  EXPECT_EQ(empty->errors, std::vector<std::int64_t>{4010});
  EXPECT_EQ(empty->errorText, "消息ID不存在,请稍后撤回");
  EXPECT_EQ(client->mutableSendingDictionary().size(), 1u);
}

}  // namespace
}  // namespace ovra::faults
