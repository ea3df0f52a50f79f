/*
 * Keeps peers in a map, with each method holding the one mutex for its whole body. Entries come in
 * through store, are renewed by touch, and leave through remove or once current finds them
 * expired.
 */
#include "lan-transfer/peer_table.h"

namespace lan_transfer {

bool PeerTable::store(Peer peer, Time seen) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(peer.id);
  if (it == entries_.end() && entries_.size() >= kMaxPeers) return false;
  // Copied first, because the call below moves the peer, and its id with it, into the entry.
  std::string id = peer.id;
  entries_.insert_or_assign(std::move(id), Entry{std::move(peer), seen});
  return true;
}

void PeerTable::touch(const std::string& id, Time seen) {
  std::lock_guard lock(mutex_);
  if (auto it = entries_.find(id); it != entries_.end()) it->second.seen = seen;
}

void PeerTable::remove(const std::string& id) {
  std::lock_guard lock(mutex_);
  entries_.erase(id);
}

std::vector<Peer> PeerTable::current(Time now, std::chrono::seconds expiry) {
  std::lock_guard lock(mutex_);
  std::vector<Peer> out;
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (now - it->second.seen >= expiry) {
      it = entries_.erase(it);
    } else {
      out.push_back(it->second.peer);
      ++it;
    }
  }
  return out;
}

// The callback runs with the mutex held, so it must not call back into the table.
std::optional<Peer> PeerTable::first(const std::function<bool(const Peer&)>& pick) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, entry] : entries_) {
    if (pick(entry.peer)) return entry.peer;
  }
  return std::nullopt;
}

}  // namespace lan_transfer
