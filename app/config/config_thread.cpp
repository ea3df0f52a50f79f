/*
 * Runs the builder on a thread with a chosen stack size and waits for it, passing the result
 * through a job on the caller's stack. A failure to start, an error or an exception ends in one
 * message and process exit.
 */
#include "app/config/config_thread.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace config {
namespace {

[[noreturn]] void fail(const char* message, const char* reason = nullptr) {
  if (reason) std::fprintf(stderr, "tessaline: %s: %s\n", message, reason);
  else std::fprintf(stderr, "tessaline: %s\n", message);
  std::fflush(stderr);
  std::exit(kConfigFailureStatus);
}

// Lives in the caller's frame, which stays valid because the caller joins the thread before
// reading `result`.
struct Job {
  const std::function<engine::Result<AppConfig>()>* builder;
  std::optional<engine::Result<AppConfig>> result;
};

void* run_builder(void* data) {
  auto* job = static_cast<Job*>(data);
  pthread_setname_np(pthread_self(), "config");
  try {
    job->result = (*job->builder)();
  } catch (...) {
    // Left empty: reported as a failed configuration below.
  }
  return nullptr;
}

}  // namespace

AppConfig build_on_config_thread(const std::function<engine::Result<AppConfig>()>& builder) {
  Job job{&builder, std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kConfigThreadStackBytes);
  pthread_t thread;
  int error = pthread_create(&thread, &attr, run_builder, &job);
  pthread_attr_destroy(&attr);
  // pthread_create returns its error number instead of setting errno.
  if (error != 0) fail("unable to create thread with 8MiB stack", std::strerror(error));
  pthread_join(thread, nullptr);
  // The outer check catches a builder that threw, the inner one a builder that returned an error.
  if (!job.result || !*job.result) fail("the generated configuration failed during its creation");
  return std::move(**job.result);
}

}  // namespace config
