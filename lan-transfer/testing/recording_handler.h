// A Handler for tests and the peer executable: answers as told and writes
// one line per call to a sink ("prior <id> <size>", "receive <id> <bytes>
// <sha256> <ms>" or "receive <id> error <code> <ms>", "status <id>").
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "lan-transfer/node.h"

namespace lan_transfer::testing {

class RecordingHandler : public Handler {
 public:
  struct Answers {
    std::string prior = "unknown";   // or a status, or "error:<code>"
    std::string receive = "opened";  // or "error:<code>"
    std::string status = "pending";  // or "error:<code>"
  };

  RecordingHandler(Answers answers, std::function<void(const std::string&)> sink)
      : answers_(std::move(answers)), sink_(std::move(sink)) {}

  std::atomic<bool> is_active{true};
  // Changes one answer: which is "prior", "receive" or "status".
  void set_answer(const std::string& which, std::string answer);

  bool active() override { return is_active.load(); }
  Result<std::string> prior(const Membership& sender, const IncomingInfo& info) override;
  Result<std::string> receive(IncomingTransfer& transfer) override;
  Result<std::string> status(const Membership& sender, const std::string& transfer_id) override;

 private:
  static Result<std::string> answer(const std::string& text);
  std::mutex mutex_;
  Answers answers_;
  std::function<void(const std::string&)> sink_;
};

}  // namespace lan_transfer::testing
