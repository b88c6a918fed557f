// The call plumbing of the stand-in cash core: the paths and their handlers, the
// Authorization header, reading the body, running a call alone or beside other
// reading calls, keeping or taking back its change, and the envelope.

#include "sim_service.h"

#include <map>
#include <mutex>
#include <utility>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "sim_call.h"
#include "sim_handlers.h"

namespace fiscora::sim {

const char* SimService::kAuthorization = "Bearer kwyr";

namespace {

// The envelope around the JSON text of "response_data".
std::string Envelope(int64_t code, std::string_view data) {
  std::string out;
  out.reserve(data.size() + 40);
  json::TextWriter w(out, false, false);
  w.BeginObject();
  w.Key("response_code");
  w.Int(code);
  w.Key("response_data");
  out += data;  // already JSON text
  w.EndObject();
  return out;
}

SimAnswer Failed(const Refusal& r) {
  std::string text = ResultCodeName(r.code);
  if (!r.detail.empty()) text += ": " + r.detail;
  return SimAnswer{r.status, Envelope(r.code, json::write(Json(text)))};
}

struct Route {
  std::string (*handler)(Call&, const Json&);  // the JSON text of "response_data"
  bool writes;  // changes the state: runs alone, and its change is kept only when saved
};

const std::map<std::string, Route>& Paths() {
  static const std::map<std::string, Route> paths = {
      {"/Ping", {Ping, false}},
      {"/GetKKMList", {GetKKMList, false}},
      {"/GetOFDList", {GetOFDList, false}},
      {"/GetVendorId", {GetVendorId, true}},
      {"/GetPrinterList", {GetPrinterList, false}},
      {"/SaveKKM", {SaveKKM, true}},
      {"/DeleteKKM", {DeleteKKM, true}},
      {"/GetOperatorList", {GetOperatorList, false}},
      {"/SaveOperator", {SaveOperator, true}},
      {"/DeleteOperator", {DeleteOperator, true}},
      {"/TradeOperation", {TradeOperation, true}},
      {"/GetDocument", {GetDocument, false}},
      {"/ZXReport", {ZXReport, true}},
      {"/MoneyPlacement", {MoneyPlacement, true}},
  };
  return paths;
}

}  // namespace

SimService::SimService(ServiceConfig config, std::unique_ptr<DataFile> file, State state,
                       Journals journals)
    : config_(std::move(config)),
      file_(std::move(file)),
      state_(std::move(state)),
      journals_(std::move(journals)) {
  if (!config_.clock) config_.clock = [] { return std::chrono::system_clock::now(); };
}

std::unique_ptr<SimService> SimService::Open(ServiceConfig config, std::string& error) {
  State state;
  Journals journals;
  std::unique_ptr<DataFile> file;
  if (!config.data_file.empty()) {
    file = std::make_unique<DataFile>(config.data_file);
    file->RemoveLeftoverTemporaryFile();
    bool missing = false;
    if (!file->Load(state, journals, missing, error)) {
      if (!missing) return nullptr;
      state = MakeDemoState(config.admin_pin);
      if (!file->Rewrite(state, journals, error)) return nullptr;
    }
  } else {
    state = MakeDemoState(config.admin_pin);
  }
  return std::unique_ptr<SimService>(
      new SimService(std::move(config), std::move(file), std::move(state), std::move(journals)));
}

State SimService::Snapshot() const {
  std::shared_lock lock(mutex_);
  return state_;
}

SimAnswer SimService::Handle(const std::string& method, const std::string& path,
                             const std::string& authorization, const std::string& body) {
  if (method != "POST") {
    return Failed(Refusal{rc_method_not_found, 405, "only POST is served"});
  }
  const auto& paths = Paths();
  const auto handler = paths.find(path);
  if (handler == paths.end()) {
    return Failed(Refusal{rc_method_not_found, 404, "unknown path " + path});
  }
  if (authorization != kAuthorization) {
    return Failed(Refusal{rc_invalid_token, 403, "missing or wrong Authorization header"});
  }
  Json request;
  try {
    request = json::parse(body, json::DateTexts::Keep);
  } catch (const std::exception& e) {
    return Failed(Refusal{rc_source_object_deserialization_error, 400, e.what()});
  }
  if (!request.is_object()) {
    return Failed(Refusal{rc_invalid_fields, 400, "the body must be a JSON object"});
  }

  const Route& route = handler->second;
  PinCheck pin = PinCheck::kNotChecked;
  SimAnswer answer;
  try {
    std::string data;
    if (route.writes) {
      std::unique_lock lock(mutex_);
      // The call changes a copy of the registers and operators and the journals
      // in place; a refused change, or one that cannot be kept, is taken back
      // and never reaches the kept state.
      State next = state_;
      JournalChange journal(journals_);
      Call call{next, journal, config_, pin, ToLocal(config_.clock())};
      call.now_days = ToDays(call.now);
      try {
        data = route.handler(call, request);
      } catch (...) {
        journal.Rollback();
        throw;
      }
      if (call.changed || journal.changed()) {
        std::string error;
        if (file_ && !file_->Keep(next, journals_, journal.added(), journal.dropped(), error)) {
          journal.Rollback();
          throw Refusal{rc_db_error, 500, error};
        }
        state_ = std::move(next);
      }
    } else {
      std::shared_lock lock(mutex_);
      JournalChange journal(journals_);  // read only: nothing is added
      Call call{state_, journal, config_, pin, ToLocal(config_.clock())};
      call.now_days = ToDays(call.now);
      data = route.handler(call, request);
    }
    answer = SimAnswer{200, Envelope(rc_ok, data)};
  } catch (const Refusal& r) {
    answer = Failed(r);
  } catch (const json::ConversionError& e) {
    answer = Failed(Refusal{rc_invalid_fields, 400, e.what()});
  } catch (const std::exception& e) {
    answer = Failed(Refusal{rc_method_execution_exception, 500, e.what()});
  }
  answer.pin = pin;
  return answer;
}

}  // namespace fiscora::sim
