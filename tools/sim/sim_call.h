#pragma once

// What every path of the stand-in cash core works with: the call (the state it
// may change, the documents it may add or drop, the moment it runs), refusals,
// money and document times, the wire forms of the kept records, and the lookups
// and access checks the paths share.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_types.h"
#include "model/proto/common.h"
#include "sim_clock.h"
#include "sim_data_file.h"
#include "sim_service.h"
#include "sim_state.h"

namespace fiscora::sim {

// How many closed shifts keep their documents for copies.
inline constexpr int32_t kKeptShifts = 10;

// A refused request: the result code, the HTTP status and, for refusals that
// are not plain business rules, a reason after the code's name.
struct Refusal {
  int code;
  int status;
  std::string detail;
};

[[noreturn]] void Refuse(int code, int status = 400, std::string detail = {});

// Changes to the journals, made in place with the way back for when the call is
// refused or its change cannot be saved: the journals are never copied.
class JournalChange {
 public:
  explicit JournalChange(Journals& journals) : journals_(journals) {}
  JournalChange(const JournalChange&) = delete;
  JournalChange& operator=(const JournalChange&) = delete;

  const RegisterJournal& Of(int32_t register_id) const;

  void AddTicket(int32_t register_id, TicketEntry entry);
  void AddPlacement(int32_t register_id, PlacementEntry entry);
  // Drops the documents of the shifts before `shift`.
  void DropShiftsBefore(int32_t register_id, uint32_t shift);
  void DropRegister(int32_t register_id);

  bool changed() const { return !undo_.empty(); }
  // The documents added, in the order they were added.
  std::vector<AddedDocument> added() const;
  // Whether documents were dropped.
  bool dropped() const;

  // Takes every change back, newest first.
  void Rollback();

 private:
  struct Undo {
    enum Kind { kTicket, kPlacement, kShifts, kRegister } kind;
    int32_t register_id;
    size_t index;             // where kTicket and kPlacement put the document
    RegisterJournal dropped;  // what kShifts and kRegister took away
  };
  Journals& journals_;
  std::vector<Undo> undo_;
};

struct Call {
  State& st;
  JournalChange& journal;
  const ServiceConfig& cfg;
  PinCheck& pin;  // what the call's PIN check found
  LocalTime now;
  double now_days = 0;
  bool changed = false;
};

// ---- Money and time ----

// An amount in tenge from a request; out of range is refused.
Tiyn ToTiyn(double tenge);
double ToTenge(Tiyn t);
proto::common::TMoney Money(Tiyn t);
proto::common::TDateTime DocTime(double days);
// "1234.50", "-0.05"
std::string FormatAmount(Tiyn t);
uint64_t Fnv1a(std::string_view text, uint64_t h = 1469598103934665603ULL);

// `sum` plus `amount`. A result that `amount` takes beyond kMaxAmount either
// way is refused with `code`, naming `what` would pass it.
Tiyn AddAmount(Tiyn sum, Tiyn amount, int code, const std::string& what);

// One more on a count or number of a register; at its largest it is refused
// with operation_failed and `why`.
template <class T>
void CountOneMore(T& counter, const std::string& why) {
  if (counter >= std::numeric_limits<T>::max()) Refuse(rc_operation_failed, 400, why);
  counter += 1;
}

// Sales and purchase returns bring cash in; purchases and sale returns pay it out.
bool CashComesIn(int operation);

// ---- Wire forms of the stored records ----

proto::service::TRegInfo RegInfoDoc(const RegInfo& ri);
std::vector<proto::common::TTicketAd> AdsDoc(const std::vector<TicketAd>& ads);
TVATCertificate VatDoc(const VatCertificate& v);
TPrinterEntity PrinterDoc(const PrinterInfo& p);
TKKMOperator OperatorDoc(const OperatorInfo& o);
// The register as the configurator reads it; its token is never sent back.
Json RegisterJson(const Register& r);

// A response record's text with `document` as the value of its "body", which
// was left empty (null) to be written here.
std::string WithBody(std::string record, std::string_view document);

// ---- Lookups and access ----

template <class T>
T ReadBody(const Json& body) {
  return json::FromJson<T>(body);  // ConversionError becomes invalid_fields
}

std::string BodyPin(const Json& body);
// The body's PIN is the administrator PIN.
void CheckAdmin(Call& c, const Json& body);
Register& RegisterByOfdId(State& st, uint32_t ofd_id);
const OfdInfo* FindOfd(const State& st, const std::string& uid);
// The operator whose PIN is given, allowed to work on `reg`.
const OperatorInfo& CheckOperator(Call& c, const std::string& pin, const Register& reg);
// The register is registered and not blocked.
void CheckWorking(const Register& r);
// Opens the shift when it is closed; a shift lasts at most 24 hours, after that
// only reports are served.
void OpenShiftIfClosed(Call& c, Register& r);
// The members every fiscal answer carries.
void FillCommon(TExtendedResponse& resp, const Register& r, uint8_t command,
                const std::string& operator_name);

}  // namespace fiscora::sim
