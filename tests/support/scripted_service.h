#pragma once

// A stand-in cash core on loopback whose answers a test scripts per path: each
// POST is counted and its body kept, in the order the calls came; a path without
// a script is answered 404. Pages under test talk to it over real HTTP, as they
// talk to the service.

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/loopback.h"

namespace fiscora::testing {

class TScriptedService {
 public:
  TScriptedService() {
    loopback_.server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      calls_.emplace_back(req.path, req.body);
      const auto found = answers_.find(req.path);
      if (found == answers_.end()) {
        res.status = 404;
        res.set_content(R"({"response_code":3,"response_data":"method_not_found"})",
                        "application/json");
        return;
      }
      res.status = found->second.status;
      res.set_content(found->second.body, found->second.type);
    });
    started_ = loopback_.Start();
  }
  // Stopped before the scripts and the calls it keeps are gone.
  ~TScriptedService() { loopback_.Stop(); }

  bool started() const { return started_; }
  int port() const { return loopback_.port; }

  // Answers `path` with `status` and `body` from now on.
  void Answer(const std::string& path, int status, std::string body,
              std::string type = "application/json") {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = {status, std::move(body), std::move(type)};
  }
  // The calls of `path` so far.
  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    int hits = 0;
    for (const auto& call : calls_) hits += call.first == path ? 1 : 0;
    return hits;
  }
  // The body of the last call of `path`; empty when there was none.
  std::string LastBody(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto call = calls_.rbegin(); call != calls_.rend(); ++call)
      if (call->first == path) return call->second;
    return {};
  }
  // Every call so far, oldest first: its path and its body.
  std::vector<std::pair<std::string, std::string>> Bodies() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  struct TAnswer {
    int status = 200;
    std::string body;
    std::string type;
  };
  TLoopbackServer<httplib::Server> loopback_;
  bool started_ = false;
  std::mutex mutex_;
  std::map<std::string, TAnswer> answers_;
  std::vector<std::pair<std::string, std::string>> calls_;
};

}  // namespace fiscora::testing
