// What the tests of the real client need of a stand-in: its run file, the deployment
// settings (broker port, CA file, log-report suffix) that point the client at it, and its
// control API.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/net/Http.h"
#include "tests/support/client/ClientStateRecorder.h"

namespace ovra {
class KoxConnectOption;
}  // namespace ovra

namespace ovra::test {

// The run file named by $OVRA_DEVSERVICE_RUN; null when it is not set or not readable.
platform::Json readStandInRun();

void useStandInSettings(const platform::Json& run);

// A fresh shared client with a memory secret store, set up for the stand-in and reporting to
// recorder.
KoxClient& freshStandInClient(const platform::Json& run,
                              const std::shared_ptr<ClientStateRecorder>& recorder);

// Posts body to the control route and runs the main queue until the stand-in answers.
platform::HttpResponse postStandInControl(const platform::Json& run, const std::string& route,
                                          const platform::Json& body);
// That call as a request, for a caller that sends it itself and hears the answer later.
platform::HttpRequest standInControlRequest(const platform::Json& run, const std::string& route,
                                            const platform::Json& body);

// What the stand-in received so far (its "received" route); none when it did not answer.
std::optional<platform::Json> standInReceived(const platform::Json& run);

// A signed login of option's user from another device with kickout on, as a second phone of
// the same user would send it: the stand-in then kicks the running device out.
platform::HttpRequest otherDeviceLogin(const platform::Json& run, const KoxConnectOption& option,
                                       const std::string& deviceId);

}  // namespace ovra::test
