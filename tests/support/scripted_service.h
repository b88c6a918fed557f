#pragma once

// A stand-in cash core on loopback whose answers a test scripts per path: each
// POST is counted and its body kept; a path without a script is answered 404.

#include <map>
#include <mutex>
#include <string>

#include "support/loopback.h"

namespace fiscora::testing {

class TScriptedService {
 public:
  TScriptedService() {
    loopback_.server.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard<std::mutex> lock(mutex_);
      ++hits_[req.path];
      bodies_[req.path] = req.body;
      const auto found = answers_.find(req.path);
      if (found == answers_.end()) {
        res.status = 404;
        res.set_content(R"({"response_code":3,"response_data":"method_not_found"})",
                        "application/json");
        return;
      }
      res.status = found->second.status;
      res.set_content(found->second.body, "application/json");
    });
    started_ = loopback_.Start();
  }

  bool started() const { return started_; }
  int port() const { return loopback_.port; }

  // Answers `path` with `status` and `body` from now on.
  void Answer(const std::string& path, int status, std::string body) {
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[path] = {status, std::move(body)};
  }
  int Hits(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_[path];
  }
  // The body of the last call of `path`.
  std::string LastBody(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return bodies_[path];
  }

 private:
  struct TAnswer {
    int status = 200;
    std::string body;
  };
  TLoopbackServer<httplib::Server> loopback_;
  bool started_ = false;
  std::mutex mutex_;
  std::map<std::string, TAnswer> answers_;
  std::map<std::string, int> hits_;
  std::map<std::string, std::string> bodies_;
};

}  // namespace fiscora::testing
