/*
 * Builds the "/GetKKMList" answer the benchmarks read. Each register starts as a default-mapped
 * TKKMObject. Its registration info and its two advertisements come from default templates, and
 * Fill gives their leaves distinct values. Named members are then overwritten with values derived
 * from the register's index. The list is written with the program's own writer, under
 * "response_data" next to a response_code of 0. Fill works in place, so it is always applied to a
 * copy of a template.
 */
#pragma once

// The answer of "/GetKKMList" that the benchmarks read: registers with every
// member filled (registration data, sums, advertisements, custom data), each
// string and number distinct, in the envelope the service sends.

#include <string>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::bench {

// Gives every string and number leaf of a template object a distinct value.
inline void Fill(Json& j, int n, int& counter) {
  // Objects and arrays are walked recursively, and booleans, floating numbers and nulls are left
  // unchanged. The counter is passed by reference, so one running count spans the registration
  // info and both advertisements of a register.
  switch (j.type()) {
    case Json::value_t::object:
      for (auto& item : j.items()) Fill(item.value(), n, counter);
      break;
    case Json::value_t::array:
      for (auto& e : j) Fill(e, n, counter);
      break;
    case Json::value_t::string:
      // A string takes the Cyrillic prefix when the counter is divisible by 3 and the Latin one
      // otherwise, then "n-counter". For example, n = 4 and counter 1 give "Shop street 4-1".
      j = (counter % 3 == 0 ? "ТОО «Ромашка» филиал " : "Shop street ") + std::to_string(n) + "-" +
          std::to_string(counter);
      ++counter;
      break;
    case Json::value_t::number_unsigned:
    case Json::value_t::number_integer:
      // Integer leaves become (n * 7 + counter) % 1000, so they always stay below 1000. For
      // example, n = 3 and counter 5 give 26.
      j = (n * 7 + counter++) % 1000;
      break;
    default:
      break;
  }
}

inline std::string BuildKKMListBody(int registers) {
  Json list = Json::array();
  const Json reg_info_template = json::ToJson(proto::service::TRegInfo{});
  const Json ad_template = json::ToJson(proto::common::TTicketAd{});
  for (int n = 0; n < registers; ++n) {
    Json r = json::ToJson(TKKMObject{});
    r.erase("manufacture_date");
    // The counter restarts for each register, so the same leaf of two registers differs only
    // through n.
    int counter = 0;
    Json reg_info = reg_info_template;
    Fill(reg_info, n, counter);
    r["reg_info"] = reg_info;
    r["id"] = n + 1;
    r["req_num"] = n % 65000;
    r["shift_document_number"] = n % 50 + 1;
    r["fr_shift_number"] = n % 300 + 1;
    r["vendor_id"] = "SWK" + std::to_string(100000000 + n * 7919);
    r["is_offline"] = n % 10 == 0;
    r["shift_state"] = n % 2;
    r["shift_open_date"] = "2024-08-01T08:00:00.000";
    r["shift_close_date"] = "2024-07-31T21:30:15.250";
    r["offline_start_date"] = "2024-07-30T10:00:00Z";
    r["cash_sum"] = 12345.67 + n;
    r["revenue"] = 98765.4 + n * 0.5;
    r["non_nullable_sums"] = {1500.5 * n, 20.25, 3000000.75 + n, 0};
    r["start_shift_non_nullable_sums"] = {1000.0 * n, 10, 2999000.5, 0};
    Json ads = Json::array();
    for (int a = 0; a < 2; ++a) {
      Json ad = ad_template;
      // Passing n + a gives the two advertisements different inputs. The counter keeps running
      // from where the registration info left it.
      Fill(ad, n + a, counter);
      ads.push_back(ad);
    }
    r["ads_info"] = ads;
    r["ofd_id"] = 200000 + n;
    r["ofd_token"] = 3000000 + n;
    r["ofd_uid"] = "kaztelecom";
    r["local_name"] = "Касса №" + std::to_string(n + 1);
    r["printer"] = {{"id", n % 4}, {"name", "Bluetooth printer"}, {"type", 3}};
    r["vat_certificate"] = {
        {"series", "60001"}, {"number", std::to_string(1234567 + n)}, {"is_printable", true}};
    r["custom_data"] = {{"created", "2024-01-15T09:30:00"}, {"tags", {"retail", "almaty"}}};
    r["bindings"] = {n, n + 1, n + 2};
    list.push_back(r);
  }
  Json body = {{"response_code", 0}, {"response_data", list}};
  return json::write(body);
}

}  // namespace fiscora::bench
