#pragma once

// The frame every service call runs in: the handler (user-interface thread) shows
// the wait overlay and starts a worker; the worker builds the request descriptor,
// performs the exchange and parses the answer, touching no control; the completion,
// queued back onto the user-interface thread, hides the overlay, reads the outcome
// and runs the page's reaction. No error crosses threads as an exception.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "api/call_record.h"
#include "api/readings.h"
#include "api/service.h"
#include "common/message_service.h"
#include "model/json_types.h"

namespace fiscora {

// Where the service is reached, as the settings page showed it when a call started.
struct TConnectionSettings {
  std::string scheme;  // "http://" or "https://"
  std::string host;
  std::string port;
};

// scheme + host + ":" + port + path, joined as typed. Throws std::invalid_argument
// when there is no scheme (the worker reports it as a call that was not performed).
std::string BuildServiceUrl(const TConnectionSettings& settings, std::string_view path);

// The descriptor handed to ExecuteHTTPRequest: "url", "body" and the fixed
// "Headers"."Authorization".
Json BuildRequestDescriptor(const TConnectionSettings& settings, std::string_view path,
                            const Json& body);

inline constexpr const char* kAuthorizationValue = "Bearer kwyr";

// Queues a task onto the user-interface thread without waiting for it; false when
// it could not be queued. The window supplies it (through its toolkit's event
// queue); tests supply their own.
using TUiPost = std::function<bool(std::function<void()>)>;

// Delivers completions to the user-interface thread for as long as the window
// lives. The window closes the gate before it is destroyed; completions of calls
// still out are then dropped.
class TCallGate {
 public:
  explicit TCallGate(TUiPost post) : post_(std::move(post)) {}
  // Queues `fn`; false when the gate is closed or the task could not be queued.
  bool Post(std::function<void()> fn);
  void Close();

 private:
  std::mutex mutex_;
  TUiPost post_;  // empty once closed
};

// What a window offers to the calls it starts.
class IServiceCallHost {
 public:
  virtual ~IServiceCallHost() = default;
  virtual TConnectionSettings ConnectionSettings() const = 0;
  // The administrator PIN of the settings page, sent as "pin" by the connection
  // check and the register and operator pages.
  virtual std::string AccessPin() const = 0;
  virtual void ShowWait() = 0;
  virtual void HideWait() = 0;
  virtual IMessageService& Messages() = 0;
  virtual std::shared_ptr<TCallGate> CallGate() = 0;
  // Where every call's record goes (the call journal); none by default. Taken when
  // a call starts and kept by its worker, which records the call before its
  // completion is queued.
  virtual std::shared_ptr<ICallRecorder> CallRecorder() { return nullptr; }
};

// The exchange itself; ExecuteHTTPRequest unless a test replaces it.
using TExchange = std::function<void(Json& descriptor, TCustomHTTPResponse& response)>;

struct TCallReactions {
  // Runs when the reading says success, after its message (if any) was closed.
  std::function<void(const TCallOutcome&)> on_success;
  // Runs in every case once the outcome has been read and shown.
  std::function<void()> after;
  // Runs first, once the overlay is hidden, with the outcome as it came, whatever
  // the reading makes of it (for a page that keeps a copy of every answer).
  std::function<void(const TCallOutcome&)> on_answer = {};
  // Runs on the call's worker once an exchange has ended (not for a call that was
  // never made), with the response as it came; what it returns reaches the
  // completion as TCallOutcome::prepared. For work on the answer that must not hold
  // up the user-interface thread. It touches no control and shares nothing.
  std::function<std::optional<std::string>(const TCustomHTTPResponse&)> prepare = {};
  // Not empty: this call's operation changes the register (a Z report), and this
  // text says its outcome is unknown when it went out but no readable answer came,
  // in place of the endpoint's TServiceEndpoint::unknown_outcome_text.
  std::string_view unknown_outcome_text = {};
};

// Starts one call of `endpoint` with `request` (which must already hold "pin").
void StartServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint, Json request,
                      TCallReactions reactions = {}, TExchange exchange = {});

// The completion's part on the user-interface thread; exposed for tests.
void CompleteServiceCall(IServiceCallHost& host, const TServiceEndpoint& endpoint,
                         const TCallOutcome& outcome, const TCallReactions& reactions);

}  // namespace fiscora
