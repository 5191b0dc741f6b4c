/*
 * Runs queued jobs on threads that are started on demand and end when idle too long. One lock
 * guards the jobs, the worker list and the idle count; it is let go only while a job runs.
 */
#include "LobbyTaskQueue.h"

#include <chrono>

void LobbyTaskQueue::enqueue(std::function<void()> fn) {
  std::lock_guard<std::mutex> hold(lock);
  jobs.push_back(std::move(fn));
  if (idle < jobs.size()) {
    reap();
    if (workers.size() < limit) {
      Worker& w = workers.emplace_back();
      // The worker keeps a reference to its list node, which stays valid while other nodes come
      // and go.
      w.thread = std::thread([this, &w] { work(w); });
    }
  }
  wake.notify_one();
}

// Joins the workers that have ended (under the lock; they no longer take it).
void LobbyTaskQueue::reap() {
  for (auto it = workers.begin(); it != workers.end();) {
    if (!it->bDone) {
      ++it;
      continue;
    }
    it->thread.join();
    it = workers.erase(it);
  }
}

void LobbyTaskQueue::work(Worker& self) {
  std::unique_lock<std::mutex> hold(lock);
  for (;;) {
    ++idle;
    const bool bWoken = wake.wait_for(hold, std::chrono::duration<double>(idleSeconds),
                                      [this] { return !jobs.empty() || bShutdown; });
    --idle;
    // Jobs still queued at shutdown are run before a worker ends.
    if (jobs.empty() && (bShutdown || !bWoken)) break;
    if (jobs.empty()) continue;
    std::function<void()> job = std::move(jobs.front());
    jobs.pop_front();
    hold.unlock();
    job();
    hold.lock();
  }
  self.bDone = true;
}

void LobbyTaskQueue::shutdown() {
  std::list<Worker> ending;
  {
    std::lock_guard<std::mutex> hold(lock);
    bShutdown = true;
    wake.notify_all();
    // Joined outside the lock, which the workers need to finish.
    ending.splice(ending.end(), workers);
  }
  for (Worker& w : ending)
    if (w.thread.joinable()) w.thread.join();
}
