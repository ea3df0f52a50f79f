// The process-wide state of the hand-off service: the generation counter by
// which a suspension cancels work under way, the running transfer node with
// the scope of its store folder and its membership's expiry, the sends in
// progress with their cancel flags, and the lock that serialises the store's
// writers.
//
//   auto g = state.suspend();                   // stops the node, cancels
//   sends
//   ... configure under g ...
//   if (auto ok = state.install(g, std::move(node), scope, expires); !ok)
//   return ok.error(); auto running = state.current();             // the node
//   for a command
//
// No lock of this state is ever held across code that may throw, and the
// runtime and job locks are never held together.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "app/handoff/codes.h"
#include "lan-transfer/node.h"

namespace handoff {

// At most this many sends run at once.
inline constexpr std::size_t kMaxSends = 4;

using CancelFlag = std::shared_ptr<std::atomic<bool>>;

class State {
 public:
  struct Running {
    std::shared_ptr<lan_transfer::Node> node;
    std::string scope;
  };

  // The service generation; every suspension adds 1.
  std::uint64_t generation() const { return generation_.load(); }

  // Adds 1 to the generation, drops the running node (which stops it),
  // raises every send's cancel flag and answers the new generation.
  std::uint64_t suspend();

  // The running node and its scope: "handoff.authentication" once the
  // membership has expired (and before the first configuration),
  // "handoff.unavailable" without a node, "handoff.account" when the node
  // no longer admits work.
  Result<Running> current() const;

  // Makes `node` the running node, unless the generation is no longer
  // `generation`: then the node is dropped and "handoff.cancelled" answered.
  Status install(std::uint64_t generation, lan_transfer::Node node, std::string scope, std::uint64_t expires_at);

  // Registers a send: "handoff.busy" when four run or `transfer_id` is one.
  Result<CancelFlag> start_send(const std::string& transfer_id);
  void finish_send(const std::string& transfer_id);
  // Raises the cancel flag of a running send; an unknown id is ignored.
  void cancel_send(const std::string& transfer_id);

  // Serialises the store's writers: inbound transfers, acknowledgements,
  // outbound staging and the start-up purge.
  std::mutex& queue() { return queue_; }

 private:
  std::atomic<std::uint64_t> generation_{0};

  mutable std::mutex runtime_lock_;
  std::shared_ptr<lan_transfer::Node> node_;
  std::string scope_;
  std::uint64_t expires_at_ = 0;

  std::mutex jobs_lock_;
  std::map<std::string, CancelFlag> jobs_;

  std::mutex queue_;
};

}  // namespace handoff
