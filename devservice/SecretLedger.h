#pragma once
// What the stand-in leaves for the test run's log audit: every secret it issued or saw
// (kind and value, once each) and the raw body of every log report it received, in 0600
// files of its run folder. Owned by main and shared with the Store; safe from any thread.

#include <mutex>
#include <set>
#include <string>

namespace devservice {

class SecretLedger {
 public:
  // Starts <folder>/secrets.txt ("kind<TAB>value" lines) and <folder>/reports.log afresh.
  explicit SecretLedger(const std::string& folder);
  ~SecretLedger();
  SecretLedger(const SecretLedger&) = delete;
  SecretLedger& operator=(const SecretLedger&) = delete;

  // Values that cannot stand on one line, or are too short to tell from text, are skipped.
  void recordSecret(const std::string& kind, const std::string& value);
  void recordReport(const std::string& body);

 private:
  std::mutex mutex_;
  std::set<std::string> seen_;
  int secretsFd_ = -1;
  int reportsFd_ = -1;
};

}  // namespace devservice
