/*
 * Builds HAR session text the way the call journal writes it. HarEntry makes one POST call whose
 * request headers come from WireHeaders and whose body and answer sizes are the byte counts of the
 * given strings. HarText wraps a list of such entries in a version 1.2 log with a creator name and
 * version. Tests edit an entry's Json before passing it to HarText to add journal extras such as
 * _truncated, encoding, _responseCode or _transportError.
 */
#pragma once

// Session files for tests, written as the call journal writes them.

#include <string>
#include <vector>

#include "model/json_text.h"
#include "model/json_types.h"

namespace fiscora::replay::test {

// The request headers of a configurator call as they went over the wire.
inline Json WireHeaders(const std::string& host, size_t body_size) {
  // Content-Length is the body's byte count; the HAR reading test checks that this header is read
  // back with that number.
  return Json::array({{{"name", "Host"}, {"value", host}},
                      {{"name", "Content-Type"}, {"value", "application/json"}},
                      {{"name", "Accept"}, {"value", "application/json"}},
                      {{"name", "Authorization"}, {"value", "Bearer kwyr"}},
                      {{"name", "Content-Length"}, {"value", std::to_string(body_size)}}});
}

// One call: a POST of `body` to `path` answered with `status` and `answer`.
inline Json HarEntry(const std::string& path, const std::string& body, int status,
                     const std::string& answer) {
  // The fields follow the HAR entry layout. The request body sits under postData.text and the
  // answer under response.content.text, both as given.
  return {
      {"startedDateTime", "2026-03-02T15:00:00.000+05:00"},
      {"time", 3},
      {"request",
       {{"method", "POST"},
        {"url", "http://127.0.0.1:8080" + path},
        {"httpVersion", "HTTP/1.1"},
        {"cookies", Json::array()},
        {"headers", WireHeaders("127.0.0.1:8080", body.size())},
        {"queryString", Json::array()},
        {"postData", {{"mimeType", "application/json"}, {"text", body}}},
        {"headersSize", -1},
        {"bodySize", body.size()}}},
      {"response",
       {{"status", status},
        {"statusText", status == 200 ? "OK" : ""},
        {"httpVersion", "HTTP/1.1"},
        {"cookies", Json::array()},
        {"headers", Json::array()},
        {"content", {{"size", answer.size()}, {"mimeType", "application/json"}, {"text", answer}}},
        {"redirectURL", ""},
        {"headersSize", -1},
        {"bodySize", answer.size()}}},
      {"cache", Json::object()},
      {"timings", {{"send", 0}, {"wait", 3}, {"receive", 0}}}};
}

inline std::string HarText(const std::vector<Json>& entries) {
  // The HAR reading test expects the session's creator to be read back as this name and version
  // joined by a space.
  Json har = {{"log",
               {{"version", "1.2"},
                {"creator", {{"name", "Fiscora Configurator"}, {"version", "0.1"}}},
                {"entries", entries}}}};
  return json::write(har);
}

}  // namespace fiscora::replay::test
