// The table of verified peers a node keeps: peer id -> (Peer with its
// address, last-seen time), ordered by the bytes of the id, at most 64 ids.
// One mutex, held only for map operations, never during network I/O.
//
//   table.store(peer, now);                      // false when full
//   auto list = table.current(now, 90s);         // drops expired entries
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "lan-transfer/messages.h"

namespace lan_transfer {

class PeerTable {
 public:
  using Time = std::chrono::steady_clock::time_point;
  static constexpr std::size_t kMaxPeers = 64;

  // Stores the peer as seen at `seen` when the table holds fewer than 64
  // peers or already holds its id; answers whether it did.
  bool store(Peer peer, Time seen);
  // Sets the last-seen time of a peer still in the table.
  void touch(const std::string& id, Time seen);
  void remove(const std::string& id);
  // Removes entries seen `expiry` or longer before `now`; copies of the rest.
  std::vector<Peer> current(Time now, std::chrono::seconds expiry);
  // The first peer in id order that `pick` accepts.
  std::optional<Peer> first(const std::function<bool(const Peer&)>& pick) const;

 private:
  struct Entry {
    Peer peer;
    Time seen;
  };
  mutable std::mutex mutex_;
  std::map<std::string, Entry> entries_;
};

}  // namespace lan_transfer
