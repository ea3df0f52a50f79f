// What the threads of one node share. Each thread holds a shared pointer, so
// the state outlives a dropped Node until its last thread ends.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "lan-transfer/identity.h"
#include "lan-transfer/node.h"
#include "lan-transfer/peer_table.h"

namespace lan_transfer {

struct NodeState {
  Trust trust;
  Configurations tls;
  Peer own;              // the answer to "hello"
  std::string instance;  // this run's service instance name
  std::uint16_t port = 0;
  Timing timing;
  std::shared_ptr<Handler> handler;
  std::atomic<bool> stop{false};
  std::atomic<int> serving{0};  // authenticated connections being served
  PeerTable table;
};

// The peer-table thread's body (runs until the stop flag is set).
void run_peer_table(std::shared_ptr<NodeState> state, std::shared_ptr<EventChannel> events);

// The handler's `active`; one that throws counts as inactive.
inline bool handler_active(const NodeState& s) {
  try {
    return s.handler->active();
  } catch (...) {
    return false;
  }
}

// Calls a handler operation; an exception becomes "handoff.storage", so none
// leaves a node's thread.
template <typename F>
auto guarded(F&& call) -> decltype(call()) {
  try {
    return call();
  } catch (...) {
    return Error{codes::storage, "the handler failed"};
  }
}

}  // namespace lan_transfer
