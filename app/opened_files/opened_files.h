// The opened-file queue: where files opened by the system wait for the page.
//
// Command-line arguments, the arguments of a second launch and the desktop's
// open requests all end in hand_over_files(), which queues the path texts and
// announces them with the event "open-files". The page drains the queue with
// the command opened_files, then reads each file with read_opened_file.
//
//   opened_files::hand_over_files(events, opened_files::opened_paths(argv));
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/commands/router.h"
#include "app/events/events.h"

namespace opened_files {

// The argument filter: drops the first argument (the program) and every
// argument beginning with "-", and keeps the others whose final component has
// an openable extension, in order and unchanged (not resolved, not tested).
std::vector<std::string> opened_paths(const std::vector<std::string>& arguments);

// Queues the texts that are not queued yet (byte-for-byte comparison), then
// emits "open-files" with the whole list. An empty list does nothing.
void hand_over_files(events::EventSink& events, const std::vector<std::string>& paths);

// Takes every queued text, in arrival order, leaving the queue empty.
std::vector<std::string> take_opened_files();

// Whether `path` (compared as a path) was handed to the page in this run.
bool was_handed_over(const std::filesystem::path& path);

// Whether `path` names the INF colour companion of a machine file the page
// may read: its final component is "<stem>.inf" or "<stem>.INF", and a file
// "<stem>.dst" or "<stem>.exp" (extension in any case) in the same folder is
// one for which `readable` answers true. An EXP or DST opened by path takes
// its thread colours from that file; nothing else is reachable this way.
//
//   if (is_inf_companion(path, [](const auto& p) { return was_handed_over(p); })) ...
bool is_inf_companion(const std::filesystem::path& path,
                      const std::function<bool(const std::filesystem::path&)>& readable);

}  // namespace opened_files
