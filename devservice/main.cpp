// devservice: stand-in messaging and customer-service service for local runs and tests.
//   devservice --broker-json DIR/broker.json --run-file DIR/run.json
// Binds a free loopback port, logs in to the broker as the service user, writes the run file
// (0600) once everything answers, and runs until SIGTERM or SIGINT.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "devservice/ControlApi.h"
#include "devservice/ConversationScript.h"
#include "devservice/FaultInjector.h"
#include "devservice/FixtureMedia.h"
#include "devservice/MessagingApi.h"
#include "devservice/MqttService.h"
#include "devservice/OnlineApi.h"
#include "devservice/RunConfig.h"
#include "devservice/Scheduler.h"
#include "devservice/SecretLedger.h"
#include "devservice/SignatureVerifier.h"
#include "devservice/Store.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: devservice --broker-json FILE --run-file FILE\n");
  return 2;
}

// The sample made at build time, else the small built-in stand-in for it.
std::string sampleOr(const char* name, std::string (*builtIn)()) {
#ifdef DEVSERVICE_SAMPLES_DIR
  const std::filesystem::path path = std::filesystem::path(DEVSERVICE_SAMPLES_DIR) / name;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::string bytes;
    char buffer[1 << 16];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
    if (!bytes.empty()) return bytes;
  }
  std::fprintf(stderr, "devservice: no sample %s, serving the built-in one\n", path.c_str());
#endif
  return builtIn();
}

void addFixtures(devservice::Store& store) {
  using devservice::FixtureMedia;
  auto put = [&](const char* key, std::string bytes, const char* type, const char* name) {
    store.putFile(key, {std::make_shared<const std::string>(std::move(bytes)), type, name});
  };
  put("fixture-jpeg", sampleOr("picture.jpg", FixtureMedia::jpeg), "image/jpeg", "picture.jpg");
  put("fixture-gif", sampleOr("animation.gif", FixtureMedia::gif), "image/gif", "animation.gif");
  put("fixture-video", sampleOr("video.mp4", [] { return FixtureMedia::mp4(false); }), "video/mp4",
      "video.mp4");
  put("fixture-voice", sampleOr("voice.amr", FixtureMedia::amr), "audio/amr", "voice.amr");
  // The online service keeps voices as AAC in MP4.
  put("fixture-voice-mp4", sampleOr("voice.mp4", [] { return FixtureMedia::mp4(true); }),
      "audio/mp4", "voice.mp4");
  put("fixture-pdf", sampleOr("manual.pdf", FixtureMedia::pdf), "application/pdf", "manual.pdf");
}

int run(const std::string& brokerJson, const std::string& runFile) {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);  // every thread inherits the mask

  devservice::RunConfig config = devservice::RunConfig::generate(brokerJson);
  httplib::Server server;
  server.set_payload_max_length(64u * 1024u * 1024u);
  // Every test process keeps its clients' connections alive; with the library's few threads,
  // idle keep-alive connections of parallel tests would hold off a new request for seconds.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  // A reply goes out as headers and body in two writes: without this the body waits for the
  // client's delayed acknowledgement of the headers, some 40 ms per request on loopback.
  server.set_tcp_nodelay(true);
  // A test process on a busy machine may not read or write for seconds; the library's
  // five-second limits would cut its transfer short. These only catch a hang.
  server.set_read_timeout(60, 0);
  server.set_write_timeout(60, 0);
  const int port = server.bind_to_any_port(config.httpHost.c_str());
  if (port <= 0) {
    std::fprintf(stderr, "devservice: cannot bind a loopback port\n");
    return 1;
  }
  config.httpPort = port;

  // The run folder also keeps what the test run's log audit checks against.
  const std::string runFolder = std::filesystem::path(runFile).parent_path().string();
  devservice::Store store(
      config, std::make_shared<devservice::SecretLedger>(runFolder.empty() ? "." : runFolder));
  addFixtures(store);
  devservice::FaultInjector faults;
  devservice::SignatureVerifier verifier;
  devservice::Scheduler scheduler;
  devservice::MqttService mqtt(store, faults, scheduler);
  devservice::ConversationScript script(store, mqtt, scheduler);
  mqtt.setOnlineHandler([&script](const devservice::UpstreamMessage& m,
                                  const nlohmann::json& payload) { script.onPayload(m, payload); });

  devservice::MessagingApi messaging(store, verifier, mqtt);
  devservice::OnlineApi online(store, verifier, faults);
  devservice::ControlApi control(store, faults, mqtt, script);
  messaging.registerRoutes(server);
  online.registerRoutes(server);
  control.registerRoutes(server);

  if (!mqtt.start(std::chrono::seconds(15))) {
    std::fprintf(stderr, "devservice: could not log in to the broker\n");
    return 1;
  }
  std::thread listener([&server] { server.listen_after_bind(); });
  while (!server.is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  config.writeRunFile(runFile, port, static_cast<int>(::getpid()));
  std::printf("devservice: listening on %s:%d\n", config.httpHost.c_str(), port);
  std::fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  listener.join();
  scheduler.stop();
  mqtt.stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string brokerJson;
  std::string runFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--broker-json") {
      brokerJson = argv[i + 1];
    } else if (flag == "--run-file") {
      runFile = argv[i + 1];
    } else {
      return usage();
    }
  }
  if (brokerJson.empty() || runFile.empty()) {
    return usage();
  }
  try {
    return run(brokerJson, runFile);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devservice: %s\n", e.what());
    return 1;
  }
}
