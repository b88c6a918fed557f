#pragma once

// Values that flow: a value an earlier answer handed out and a later request
// sends back (a new register's id, a factory number, the shift and document
// number of a copy). When the session is replayed, such a member is sent with
// the value the live service gave at the same place of the same answer.
//
// The rule, applied to every member of a recorded request body but "pin":
// - the same value stands in an earlier recorded answer under the same key, or
//   under the key's tail after an "_" ("ofd_uid" takes "uid", "kkm_ofd_id" takes
//   "ofd_id"; a bare "id" only takes "id"); keys compare ignoring ASCII case;
// - the latest such answer counts whose live answer has the same place (every
//   list on the way as long as recorded, or a position would name another
//   element); within it the place that lies beside the other values of the
//   request that flow, then the one whose path ends the same;
// - the value was not sent by the client first: a value a request carried before
//   the service ever returned it is the user's and never flows (an item name the
//   service only echoed);
// - trivial values never flow: true, false, null, "", "****", 0, and numbers
//   below 10 (flags and enumerations such as "type" or "report_type"), except
//   that small numbers under an identifier or counter key ("id", "uid", "..._id",
//   "..._uid", "..._number") flow from the answer of the call right before.
// Arrays take the key of the member that holds them.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "compare.h"
#include "model/json_types.h"

namespace fiscora::replay {

struct TFlow {
  std::string path;  // in the request body
  Json recorded;
  Json live;
  size_t from_call = 0;
};

class TFlowTracker {
 public:
  // Before call `number` (counted from 1) is sent: replaces each member of `body`
  // whose value flows by the live value, and notes the values the client sent
  // first. A flow whose answer has no live value at that place (the call failed
  // or answered otherwise) leaves the recorded value. Returns the replacements.
  std::vector<TFlow> Apply(size_t number, Json& body);

  // After call `number`: the values its recorded answer handed out, each with the
  // live answer's value at the same place (`live` null: the call gave none).
  void Learn(size_t number, const Json& recorded, const Json* live);

  // Whether the client sent `value` under a key that names the same thing as
  // `key` in call `up_to` or before, before any answer handed it out.
  bool SentByClient(const Json& value, std::string_view key, size_t up_to) const;

 private:
  struct TSource {
    TPath path;
    Json live;
  };
  struct TGroup {
    size_t call = 0;
    std::vector<TSource> sources;
  };
  struct TClientValue {
    std::string key;
    size_t call = 0;
  };
  // By answer key + '\x1f' + value text: the latest answers that handed it out,
  // oldest first.
  std::unordered_map<std::string, std::vector<TGroup>> sources_;
  std::unordered_map<std::string, std::vector<TClientValue>> client_;  // by value text
};

}  // namespace fiscora::replay
