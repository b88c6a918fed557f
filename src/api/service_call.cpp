#include "api/service_call.h"

#include <cstddef>
#include <stdexcept>
#include <thread>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "api/http_runner.h"

namespace fiscora {

std::string BuildServiceUrl(const TConnectionSettings& settings, std::string_view path) {
  if (settings.scheme.empty())
    throw std::invalid_argument("no connection scheme is selected (http:// or https://)");
  std::string url = settings.scheme;
  url += settings.host;
  url += ':';
  url += settings.port;
  url += path;
  return url;
}

Json BuildRequestDescriptor(const TConnectionSettings& settings, std::string_view path,
                            const Json& body) {
  Json descriptor = Json::object();
  descriptor["url"] = BuildServiceUrl(settings, path);
  descriptor["body"] = body;
  descriptor["Headers"] = Json::object();
  descriptor["Headers"]["Authorization"] = kAuthorizationValue;
  return descriptor;
}

bool TCallGate::Post(std::function<void()> fn) {
  // Held while queueing, so the window cannot go away in between.
  std::lock_guard<std::mutex> lock(mutex_);
  return post_ && post_(std::move(fn));
}

void TCallGate::Close() {
  std::lock_guard<std::mutex> lock(mutex_);
  post_ = nullptr;
}

void CompleteServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint,
                         const TCallOutcome& outcome, const TCallReactions& reactions) {
  host.HideWait();
  // A page's reaction that trips over an answer of an unexpected shape must not
  // unwind through the event loop (that would end the program): it becomes a
  // message like any other failed call, and the follow-up still runs.
  const auto guarded = [&host](const std::function<void()>& step) {
    try {
      step();
    } catch (const std::exception& e) {
      host.Messages().ShowMessage(UnhandledFailureMessage(e.what()));
    } catch (...) {
      host.Messages().ShowMessage(UnhandledFailureMessage("unknown error"));
    }
  };
  if (reactions.on_answer) guarded([&] { reactions.on_answer(outcome); });
  guarded([&] {
    TReadResult read = ReadOutcome(endpoint, outcome);
    if (!read.message.empty()) host.Messages().ShowMessage(read.message);
    if (read.success && reactions.on_success) reactions.on_success(outcome);
  });
  if (reactions.after) guarded(reactions.after);
}

namespace {

// After an answer at least this large, memory freed is given back to the system.
constexpr std::size_t kGiveBackAfterBytes = std::size_t{1} << 20;

// The worker's whole job. Nothing escapes from here as an exception.
TCallOutcome PerformCall(const TConnectionSettings& settings, const TServiceEndpoint& endpoint,
                         const Json& request, const TExchange& exchange) {
  try {
    Json descriptor = BuildRequestDescriptor(settings, endpoint.path, request);
    TCustomHTTPResponse response;
    if (exchange)
      exchange(descriptor, response);
    else
      ExecuteHTTPRequest(descriptor, response);
    const bool read_body = ReadingNeedsBody(endpoint, response.status_code);
    return MakeCallOutcome(std::move(response), read_body);
  } catch (const std::exception& e) {
    return MakeFailedOutcome(e.what());
  } catch (...) {
    return MakeFailedOutcome("unexpected failure in the background call");
  }
}

void GiveBackFreedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace

void StartServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint, Json request,
                      TCallReactions reactions, TExchange exchange) {
  // Everything the worker needs is taken now, on the user-interface thread.
  TConnectionSettings settings = host.ConnectionSettings();
  std::shared_ptr<TCallGate> gate = host.CallGate();
  IServiceCallHost* host_ptr = &host;
  const TServiceEndpoint* endpoint_ptr = &endpoint;

  host.ShowWait();

  auto worker = [gate, host_ptr, endpoint_ptr, settings = std::move(settings),
                 request = std::move(request), reactions, exchange = std::move(exchange)]() {
    auto outcome =
        std::make_shared<TCallOutcome>(PerformCall(settings, *endpoint_ptr, request, exchange));
    // The completion runs on the user-interface thread only while the window lives.
    gate->Post([host_ptr, endpoint_ptr, outcome, reactions]() {
      CompleteServiceCall(*host_ptr, *endpoint_ptr, *outcome, reactions);
      // The answer has served: its memory goes back to the system rather than
      // staying with the process (freed blocks of a worker's heap otherwise do).
      const std::size_t size = outcome->response.response_body.size();
      *outcome = TCallOutcome{};
      if (size >= kGiveBackAfterBytes) GiveBackFreedMemory();
    });
  };

  try {
    std::thread(std::move(worker)).detach();
  } catch (const std::exception& e) {
    CompleteServiceCall(host, endpoint, MakeFailedOutcome(e.what()), reactions);
  }
}

}  // namespace fiscora
