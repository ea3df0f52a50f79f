// The hand-off's side of the transfer node: what the node asks for every
// inbound request. It admits work only while its node's generation is
// current, its membership unexpired, and the account and vault still say
// this account with hand-off on; it answers a resent transfer from its
// receipt without taking the body again; and it stores a new document only
// once the whole body is in and checked.
//
//   auto receiver = std::make_shared<Receiver>(service, Receiver::Run{env,
//   account, scope, g, expires}); auto node =
//   lan_transfer::Node::start(identity, trust, name, version, receiver);
//
// One inbound transfer is stored at a time (the service's queue lock, held
// for the whole receive). A receiver outlives its service harmlessly: it
// then admits nothing.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "app/handoff/service.h"
#include "app/handoff/store.h"
#include "lan-transfer/node.h"

namespace handoff {

inline constexpr std::size_t kReceiveChunk = 65536;
// How often a running receive asks the account and the vault again.
inline constexpr std::chrono::seconds kRecheckInterval{1};

class Receiver : public lan_transfer::Handler {
 public:
  // The run of the node this receiver serves.
  struct Run {
    std::string environment;
    std::string account_id;
    std::string scope;
    std::uint64_t generation = 0;
    std::uint64_t expires_at = 0;
  };

  Receiver(const Service& service, Run run) : host_(service.host), state_(service.state), run_(std::move(run)) {}

  bool active() override { return check().ok(); }
  Result<std::string> prior(const lan_transfer::Membership& sender, const lan_transfer::IncomingInfo& info) override;
  Result<std::string> receive(lan_transfer::IncomingTransfer& transfer) override;
  Result<std::string> status(const lan_transfer::Membership& sender, const std::string& transfer_id) override;

  // The admission test: "handoff.unavailable" once the generation moved on
  // or the membership expired; "handoff.account" unless the account context
  // still has this environment and the vault has hand-off on for this
  // account.
  Status check();

 private:
  Result<std::string> receive_locked(State& state, lan_transfer::IncomingTransfer& transfer);

  Host host_;
  std::weak_ptr<State> state_;
  Run run_;
};

}  // namespace handoff
