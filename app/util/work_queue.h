// A fixed set of named worker threads that run posted jobs in order of
// arrival: with one thread, jobs run one after the other.
//
//   util::WorkQueue blocking("blocking", 8);
//   blocking.post([] { write_file(); });
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace util {

class WorkQueue {
 public:
  WorkQueue(std::string name, unsigned threads);
  // Runs the queued jobs to the end, then joins the threads.
  ~WorkQueue();
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // Queues a job; it runs on one of the queue's threads. A job must not throw.
  void post(std::function<void()> job);

 private:
  void work();

  std::string name_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace util
