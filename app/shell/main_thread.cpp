/*
 * Remembers which thread is the main one and queues jobs for its event loop.
 */
#include "app/shell/main_thread.h"

#include <glib.h>

#include <thread>

namespace shell::main_thread {
namespace {

// Until adopt_current_thread runs this holds the empty id, which equals no running thread's.
std::thread::id& main_id() {
  static std::thread::id id;
  return id;
}

gboolean run_job(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void free_job(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

void adopt_current_thread() { main_id() = std::this_thread::get_id(); }

bool is_main_thread() { return std::this_thread::get_id() == main_id(); }

void post(std::function<void()> job) {
  // Default priority puts jobs ahead of ordinary idle work.
  g_idle_add_full(G_PRIORITY_DEFAULT, run_job, new std::function<void()>(std::move(job)), free_job);
}

}  // namespace shell::main_thread
