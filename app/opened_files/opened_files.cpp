/*
 * Keeps two process-wide stores: a queue that the page drains, and a set of handed-over paths that
 * only grows. hand_over_files() fills both and then emits the event; take_opened_files() empties
 * the queue alone, so a drained path stays readable for known_paths::read_opened_file(). The two
 * modules call each other: the argument filter here uses the extension check from known_paths.
 */
#include "app/opened_files/opened_files.h"

#include <algorithm>
#include <mutex>

#include "app/known_paths/known_paths.h"

namespace opened_files {
namespace {

struct Queue {
  std::mutex mutex;
  std::vector<std::string> paths;
};

Queue& queue() {
  static Queue q;
  return q;
}

// Every text ever handed over: read_opened_file may read these.
known_paths::PathSet& handed_over() {
  static known_paths::PathSet set;
  return set;
}

}  // namespace

std::vector<std::string> opened_paths(const std::vector<std::string>& arguments) {
  std::vector<std::string> kept;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument.starts_with("-")) continue;
    if (known_paths::has_openable_extension(argument)) kept.push_back(argument);
  }
  return kept;
}

void hand_over_files(events::EventSink& events, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  {
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    for (const std::string& path : paths) {
      // Marked even when the text is already queued, and before the event goes out, so a page that
      // reacts at once may read the path.
      handed_over().insert(path);
      if (std::ranges::find(q.paths, path) == q.paths.end()) q.paths.push_back(path);
    }
  }
  // Sent after the lock is released: a sink that calls take_opened_files() from emit() would
  // otherwise block on the same mutex.
  events.emit("open-files", nlohmann::json(paths));
}

std::vector<std::string> take_opened_files() {
  Queue& q = queue();
  std::lock_guard lock(q.mutex);
  return std::exchange(q.paths, {});
}

bool was_handed_over(const std::filesystem::path& path) { return handed_over().contains(path); }

bool is_inf_companion(const std::filesystem::path& path,
                      const std::function<bool(const std::filesystem::path&)>& readable) {
  const std::string name = path.filename().string();
  // More than four characters, so a bare ".inf" with no stem is refused.
  if (name.size() <= 4 || !(name.ends_with(".inf") || name.ends_with(".INF"))) return false;
  const std::string stem = name.substr(0, name.size() - 4);
  // The owner's extension may be in any case, so each spelling that names a
  // DST or EXP file is tried, as the page would have been handed it.
  for (const char* ext : {"dst", "exp"}) {
    std::string spelled(ext);
    for (int mask = 0; mask < 8; ++mask) {
      // Bit i of mask puts letter i in upper case: for "dst", mask 0 gives "dst", mask 5 gives
      // "DsT" and mask 7 gives "DST".
      for (int i = 0; i < 3; ++i) spelled[i] = static_cast<char>((mask >> i) & 1 ? ext[i] - 'a' + 'A' : ext[i]);
      if (readable(path.parent_path() / (stem + "." + spelled))) return true;
    }
  }
  return false;
}

}  // namespace opened_files
