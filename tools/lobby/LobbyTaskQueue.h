#pragma once
// The web server's workers, which handle whole requests: started when a request finds none
// free, up to `limit`, and ended after `idleSeconds` without work; requests beyond them wait
// their turn.
// Include it after the game's headers: httplib's socket headers define macros their names share.
#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

class LobbyTaskQueue : public httplib::TaskQueue {
public:
  LobbyTaskQueue(size_t limit, double idleSeconds) : limit(limit), idleSeconds(idleSeconds) {}
  ~LobbyTaskQueue() override { shutdown(); }

  void enqueue(std::function<void()> fn) override;
  void shutdown() override;

private:
  struct Worker {
    std::thread thread;
    bool bDone = false;
  };
  void work(Worker& self);
  void reap();

  size_t limit;
  double idleSeconds;
  std::mutex lock;
  std::condition_variable wake;
  std::deque<std::function<void()>> jobs;
  std::list<Worker> workers;
  size_t idle = 0;
  bool bShutdown = false;
};
