/*
 * Runs service calls through StartServiceCall the way the configurator's pages do, and builds a
 * tester's full session out of those calls. Call starts one call with reactions that fill a local
 * answer and set a flag. RunUntil then runs, on the calling thread, the completions that workers
 * handed to the gate, until that flag is set or 30 s pass. The gate's sink and RunUntil share
 * tasks_, guarded by mutex_ and signalled through queued_. RecordConfiguratorSession makes its
 * calls in a fixed order, and each later call uses data read from an earlier answer: the operator
 * uid, the printer rows, the new register's id and the ticket.
 */
#include "tools/replay/session_recorder.h"

#include <chrono>

#include "admin/kkm_rules.h"
#include "admin/reports_rules.h"
#include "api/readings.h"
#include "api/service.h"
#include "api/service_call.h"
#include "journal/har_writer.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "ticket/ticket_draft.h"
#include "ticket/ticket_rules.h"

namespace fiscora::replay::test {

namespace {

// A 200 answer with "response_code" 0, or the reason it is not.
bool Succeeded(const TCustomHTTPResponse& r, std::string_view what, std::string& error) {
  // A call succeeds only when all three hold: HTTP 200, an envelope that parses, and code 0. A 200
  // answer whose response_code is 3 fails, and its whole body goes into the error.
  const TEnvelopeResult e = ReadEnvelope(r.response_body);
  if (r.status_code == 200 && e.ok && e.envelope.code == 0) return true;
  error = std::string(what) + ": status " + std::to_string(r.status_code) + " " + r.status_text +
          " " + r.response_body;
  return false;
}

// Parses the envelope again without checking it, so callers use it only after Succeeded has passed
// the same response.
Json Data(const TCustomHTTPResponse& r) {
  return ReadEnvelope(r.response_body).envelope.data_json;
}

}  // namespace

// Workers call the gate's sink, which only queues the task under mutex_ and wakes queued_. The
// tasks run later in RunUntil, on the recorder's own thread. The sink captures this, so the gate
// has to be closed before the recorder goes away.
TSessionRecorder::TSessionRecorder(std::string host, int port)
    : host_(std::move(host)),
      port_(port),
      gate_(std::make_shared<TCallGate>([this](std::function<void()> task) {
        {
          std::lock_guard lock(mutex_);
          tasks_.push_back(std::move(task));
        }
        queued_.notify_all();
        return true;
      })) {}

TSessionRecorder::~TSessionRecorder() {
  gate_->Close();
}

TConnectionSettings TSessionRecorder::ConnectionSettings() const {
  return {"http://", host_, std::to_string(port_)};
}

// Every dialog is answered at once: information closes straight away and a confirmation is
// accepted with true, so a call that asks the user goes on with no one watching.
void TSessionRecorder::ShowInformation(const std::string& text, std::function<void()> on_close) {
  messages_.push_back(text);
  if (on_close) on_close();
}

void TSessionRecorder::ShowConfirmation(const std::string& text,
                                        std::function<void(bool)> on_close) {
  messages_.push_back(text);
  if (on_close) on_close(true);
}

// The deadline is taken once, so the 30 s covers the whole wait and not each task. Ten tasks
// spread over 40 s end in false at the 30 s mark.
bool TSessionRecorder::RunUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!done()) {
    std::unique_lock lock(mutex_);
    // The wait returns false only when the deadline passes with no task queued. The lock is
    // released before the task runs, so workers can queue more while it runs.
    if (!queued_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
    auto task = std::move(tasks_.front());
    tasks_.pop_front();
    lock.unlock();
    task();
  }
  return true;
}

TCustomHTTPResponse TSessionRecorder::Call(std::string_view path, const Json& body) {
  TCustomHTTPResponse answer;
  const TServiceEndpoint* endpoint = FindEndpoint(path);
  // No call is started for an unknown path: the answer keeps status 0 and carries the reason in
  // status_text.
  if (endpoint == nullptr) {
    answer.status_text = "not one of the service's calls: " + std::string(path);
    return answer;
  }
  bool completed = false;
  TCallReactions reactions;
  // A failure text from the frame replaces status_text, so a refused or broken call shows its
  // reason where Succeeded prints it.
  reactions.on_answer = [&answer](const TCallOutcome& outcome) {
    answer = outcome.response;
    if (!outcome.failure.empty()) answer.status_text = outcome.failure;
  };
  reactions.after = [&completed] { completed = true; };
  StartServiceCall(*this, *endpoint, body, std::move(reactions));
  if (!RunUntil([&completed] { return completed; })) {
    // The worker still holds the gate: it is closed with the recorder, so a late
    // completion never runs against this call's variables.
    gate_->Close();
    // The partial answer is dropped, so a timed-out call reads as status 0 with the timeout as its
    // reason.
    answer = {};
    answer.status_text = "the call did not end within 30 s";
  }
  return answer;
}

std::string TSessionRecorder::Har() const {
  // With keep_pins false the PINs in the journal's bodies come out masked, which the replay test
  // checks as "****".
  return WriteHar(journal_->Snapshot(), {.keep_pins = false, .creator_version = "0.1"});
}

Json SaleRequest(const std::string& kkm_ofd_id, const std::string& cashier_pin) {
  TTicketForm form;
  form.kkm_ofd_id = kkm_ofd_id;
  form.pin = cashier_pin;
  TTicketDraft draft;
  // Each item's sum comes from ItemSumText on its own price and quantity, and the totals come from
  // the draft with the form's markup and discount.
  for (const auto& [name, price, quantity] :
       {std::tuple{"Хлеб", "180", "2"}, std::tuple{"Молоко 1 л", "520.5", "1"}}) {
    TItemEntry item;
    item.name = name;
    item.price = price;
    item.quantity = quantity;
    item.sum = ItemSumText(price, quantity);
    draft.Add(item);
  }
  form.cash = {true, "1000"};
  return json::ToJson(draft.Request(form, draft.Totals(form.markup, form.discount)));
}

bool RecordConfiguratorSession(TSessionRecorder& recorder, const std::string& admin_pin,
                               const std::string& cashier_pin, std::string& error) {
  const Json pin = {{"pin", admin_pin}};
  // Settings page: "Проверить соединение".
  if (!Succeeded(recorder.Call(endpoints::Ping.path, pin), "/Ping", error)) return false;
  // "Кассы": the list, then "+" with its operator list, a factory number and the printers.
  if (!Succeeded(recorder.Call(endpoints::GetKKMList.path, pin), "/GetKKMList", error))
    return false;
  const TCustomHTTPResponse ofds = recorder.Call(endpoints::GetOFDList.path, pin);
  if (!Succeeded(ofds, "/GetOFDList", error)) return false;
  const std::vector<TOfdRow> ofd_rows = ReadOFDList(Data(ofds));
  // The first operator's uid is used twice, for the vendor id request and for the register being
  // saved.
  if (ofd_rows.empty()) {
    error = "no fiscal data operator";
    return false;
  }
  Json vendor = pin;
  vendor["ofd_uid"] = ofd_rows.front().uid;
  if (!Succeeded(recorder.Call(endpoints::GetVendorId.path, vendor), "/GetVendorId", error)) {
    return false;
  }
  const TCustomHTTPResponse printers = recorder.Call(endpoints::GetPrinterList.path, pin);
  if (!Succeeded(printers, "/GetPrinterList", error)) return false;
  const std::vector<TPrinterRow> printer_rows = ReadPrinterList(Data(printers));

  TKKMEditorInput input;
  input.token = "70707070";
  input.name = "Касса для проверки";
  input.use_software_vpn = true;
  input.printer.list_loaded = true;
  // With more than one printer listed, the second row is chosen; with three, that is
  // printer_rows[1]. With one or none, no row is selected.
  input.printer.row_selected = printer_rows.size() > 1;
  if (printer_rows.size() > 1) input.printer.row_printer = printer_rows[1].printer;
  input.printer.chosen_by_user = true;
  const TKKMSave save = KKMToSave(nullptr, &ofd_rows.front().uid, input);
  // When KKMToSave composes no register, its refusal text becomes the error and nothing is sent.
  if (!save.kkm) {
    error = save.refusal;
    return false;
  }
  const TCustomHTTPResponse saved =
      recorder.Call(endpoints::SaveKKM.path, KKMRequest(*save.kkm, admin_pin));
  if (!Succeeded(saved, "/SaveKKM", error)) return false;
  const TCustomHTTPResponse list = recorder.Call(endpoints::GetKKMList.path, pin);
  if (!Succeeded(list, "/GetKKMList", error)) return false;
  std::string ofd_id;
  // The new register is found by its local name, and a later duplicate overwrites an earlier
  // match. ofd_id stays empty when nothing matches.
  for (const TKKMObject& kkm : ReadKKMList(Data(list))) {
    if (kkm.local_name == input.name) ofd_id = std::to_string(kkm.ofd_id);
  }
  if (ofd_id.empty()) {
    error = "the new register is not in the list";
    return false;
  }

  // "Оформление чека": two goods paid in cash, then "Копия чека".
  const Json sale_request = SaleRequest(ofd_id, cashier_pin);
  const TCustomHTTPResponse sale = recorder.Call(endpoints::TradeOperation.path, sale_request);
  if (!Succeeded(sale, "/TradeOperation", error)) return false;
  const TTicketAnswer answer = ReadTicketAnswer(ReadEnvelope(sale.response_body).envelope);
  // A 200 answer with code 0 can still carry no ticket, and its message is reported then.
  if (!answer.ticket) {
    error = "/TradeOperation: " + answer.message;
    return false;
  }
  // The copy request is built from the sale as it was sent, together with the ticket in the
  // answer.
  const auto ticket = json::FromJson<TSimpleTicketRequest>(sale_request);
  const TSimpleReprintRequest copy = CopyRequestFor(ticket, answer.ticket->request.ticket);
  if (!Succeeded(recorder.Call(endpoints::GetDocument.path, json::ToJson(copy)), "/GetDocument",
                 error)) {
    return false;
  }

  // "Отчёты": an X report, then the Z report that closes the shift.
  for (const int report : {1, 0}) {
    const TComposed<TSimpleReportRequest> request =
        ComposeReportRequest(ofd_id, cashier_pin, report);
    if (!request.request) {
      error = request.refusal;
      return false;
    }
    if (!Succeeded(recorder.Call(endpoints::ZXReport.path, json::ToJson(*request.request)),
                   "/ZXReport", error)) {
      return false;
    }
  }
  return true;
}

}  // namespace fiscora::replay::test
