/*
 * Keeps the running node and the cancel flags of sends consistent while configurations and
 * suspensions overtake each other. A caller takes a generation from suspend(), builds a node and
 * hands both to install(), which accepts them only while that generation is still current. Sends
 * are tracked under a separate lock.
 */
#include "app/handoff/state.h"

namespace handoff {

std::uint64_t State::suspend() {
  // Raised before the lock is taken, so an install() under the old generation either sees the new
  // number and refuses, or got in first and has its node taken out below. From 4 this gives 5, and
  // install(4) is cancelled.
  const std::uint64_t generation = generation_.fetch_add(1) + 1;
  std::shared_ptr<lan_transfer::Node> stopped;
  {
    std::lock_guard lock(runtime_lock_);
    stopped = std::move(node_);
    scope_.clear();
  }
  stopped.reset();  // stops the node outside the lock
  std::lock_guard lock(jobs_lock_);
  // The entries stay until finish_send(), so a cancelled send still fills one of the slots.
  for (auto& [id, flag] : jobs_) flag->store(true);
  return generation;
}

Result<State::Running> State::current() const {
  Running running;
  {
    std::lock_guard lock(runtime_lock_);
    if (lan_transfer::now() >= expires_at_) return fail(codes::authentication, "no valid membership");
    if (!node_) return fail(codes::unavailable, "no node is running");
    // The copy shares ownership, so the node outlives a suspend() that runs once the lock is
    // released.
    running = Running{node_, scope_};
  }
  if (!running.node->active()) return fail(codes::account, "the node no longer admits work");
  return running;
}

Status State::install(std::uint64_t generation, lan_transfer::Node node, std::string scope, std::uint64_t expires_at) {
  auto started = std::make_shared<lan_transfer::Node>(std::move(node));
  {
    std::lock_guard lock(runtime_lock_);
    if (generation_.load() == generation) {
      node_ = std::move(started);
      scope_ = std::move(scope);
      expires_at_ = expires_at;
      return Ok{};
    }
  }
  return fail(codes::cancelled, "a newer configuration or suspension overtook this one");
}

Result<CancelFlag> State::start_send(const std::string& transfer_id) {
  auto flag = std::make_shared<std::atomic<bool>>(false);
  std::lock_guard lock(jobs_lock_);
  if (jobs_.size() >= kMaxSends || jobs_.contains(transfer_id)) {
    return fail(codes::busy, "four sends run or this transfer is being sent");
  }
  jobs_.emplace(transfer_id, flag);
  return flag;
}

void State::finish_send(const std::string& transfer_id) {
  std::lock_guard lock(jobs_lock_);
  jobs_.erase(transfer_id);
}

void State::cancel_send(const std::string& transfer_id) {
  std::lock_guard lock(jobs_lock_);
  if (auto it = jobs_.find(transfer_id); it != jobs_.end()) it->second->store(true);
}

}  // namespace handoff
