// Hops to the GTK main thread, where every GTK and WebKit call must be made.
//
// post() hands a heap-owned job to the main loop with g_idle_add_full and a
// destroy notify, so the job is freed whether it ran or its source was
// removed. call() runs a job there and waits for its result; it is for worker
// threads (dialogs from task bodies) and runs the job directly when already on
// the main thread.
//
//   shell::main_thread::post([view] { webkit_web_view_reload(view); });
//   auto path = shell::main_thread::call([] { return run_save_dialog(); });
#pragma once

#include <functional>
#include <future>
#include <type_traits>

namespace shell::main_thread {

// Marks the calling thread as the main thread (once, at start-up).
void adopt_current_thread();
bool is_main_thread();

// Runs `job` on the main thread from its event loop; callable from any thread.
void post(std::function<void()> job);

// Runs `job` on the main thread and answers its result.
template <typename F>
auto call(F job) -> std::invoke_result_t<F> {
  if (is_main_thread()) return job();
  using R = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post([promise, job = std::move(job)]() mutable {
    if constexpr (std::is_void_v<R>) {
      job();
      promise->set_value();
    } else {
      promise->set_value(job());
    }
  });
  return future.get();
}

}  // namespace shell::main_thread
