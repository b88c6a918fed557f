#include "api/call_record.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <utility>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora {

namespace {

// Reads the top level of an envelope up to its "response_code" and stops there:
// nothing is built, so a long "response_data" before it costs one pass.
class TResponseCodeReader : public nlohmann::json_sax<nlohmann::json> {
 public:
  std::optional<int64_t> code;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t v) override {
    if (wanted_) code = v;
    return Value();
  }
  bool number_unsigned(number_unsigned_t v) override {
    if (wanted_ && v <= static_cast<number_unsigned_t>(INT64_MAX)) code = static_cast<int64_t>(v);
    return Value();
  }
  bool number_float(number_float_t v, const string_t&) override {
    if (wanted_ && std::isfinite(v) && v < 9.2e18 && v > -9.2e18) code = static_cast<int64_t>(v);
    return Value();
  }
  bool string(string_t& v) override {
    if (wanted_) {
      try {
        size_t used = 0;
        const long long n = std::stoll(v, &used, 10);
        if (used == v.size()) code = n;
      } catch (...) {
      }
    }
    return Value();
  }
  bool binary(binary_t&) override { return Value(); }
  bool start_object(std::size_t) override { return Open(); }
  bool key(string_t& k) override {
    wanted_ = depth_ == 1 && json::KeyEquals(k, "response_code");
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(std::size_t) override { return depth_ > 0 && Open(); }
  bool end_array() override { return Close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  // A value of the top-level object: stop once it is the one wanted.
  bool Value() { return depth_ > 0 && !(depth_ == 1 && wanted_); }
  bool Open() {
    if (depth_ == 1 && wanted_) return false;  // an object or array is no code
    ++depth_;
    return true;
  }
  bool Close() {
    --depth_;
    return depth_ > 0;
  }

  int depth_ = 0;
  bool wanted_ = false;
};

// The request the runner would have sent for `descriptor`: its URL, our two
// headers then the caller's (a caller's header replacing ours of the same name,
// empty ones left out), and the body's text.
void DescribeFromDescriptor(const Json& descriptor, TCallRecord& record) {
  if (!descriptor.is_object()) return;
  if (const Json* url = json::FindKey(descriptor, "url"); url != nullptr && url->is_string())
    record.url = url->get<std::string>();
  record.request_headers = {{"Content-Type", "application/json"}, {"Accept", "application/json"}};
  if (const Json* headers = json::FindKey(descriptor, "headers");
      headers != nullptr && headers->is_object()) {
    for (auto it = headers->begin(); it != headers->end(); ++it) {
      if (!it.value().is_string() || it.value().get_ref<const std::string&>().empty()) continue;
      bool replaced = false;
      for (auto& line : record.request_headers) {
        if (json::KeyEquals(line.first, it.key())) {
          line = {it.key(), it.value().get<std::string>()};
          replaced = true;
          break;
        }
      }
      if (!replaced) record.request_headers.emplace_back(it.key(), it.value().get<std::string>());
    }
  }
  if (const Json* body = json::FindKey(descriptor, "body"); body != nullptr && body->is_object()) {
    try {
      record.request_body = KeepBody(json::write(*body));
    } catch (const std::exception&) {
      // A body that cannot be written was not sent either.
    }
  }
}

}  // namespace

TKeptBody KeepBody(std::string_view text, size_t limit) {
  TKeptBody kept;
  kept.size = text.size();
  if (text.size() <= limit) {
    kept.text = std::string(text);
    return kept;
  }
  size_t end = limit;
  // Back over continuation bytes to the start of the character that would be cut.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  kept.text = std::string(text.substr(0, end));
  return kept;
}

TCallRecord MakeCallRecord(std::string_view path, const Json& descriptor,
                           TCustomHTTPResponse& response, int64_t elapsed_us) {
  TCallRecord record;
  record.path = std::string(path);
  THttpWire& wire = response.wire;
  if (wire.request_headers.empty()) {
    DescribeFromDescriptor(descriptor, record);
  } else {
    if (const Json* url = json::FindKey(descriptor, "url"); url != nullptr && url->is_string())
      record.url = url->get<std::string>();
    record.sent = wire.sent;
    if (!wire.http_version.empty()) record.http_version = std::move(wire.http_version);
    record.request_headers = std::move(wire.request_headers);
    record.request_head_size = wire.request_head_size;
    record.request_body = KeepBody(wire.request_body);
    wire.request_body.clear();
  }
  record.status = response.status_code;
  if (response.status_code == 0) {
    record.transport_error = response.status_text;
  } else {
    record.status_text = response.status_text;
    record.response_body = KeepBody(response.response_body);
    record.response_code = EnvelopeResponseCode(response.response_body);
  }
  // An interim answer's headers, or those of an answer cut off, are still what came.
  record.response_http_version = std::move(wire.response_http_version);
  record.response_headers = std::move(wire.response_headers);
  record.response_head_size = wire.response_head_size;
  record.times = wire.times;
  if (record.times.total <= 0) record.times.total = elapsed_us;
  return record;
}

std::optional<int64_t> EnvelopeResponseCode(std::string_view body) {
  TResponseCodeReader reader;
  nlohmann::json::sax_parse(body.begin(), body.end(), &reader, nlohmann::json::input_format_t::json,
                            false);
  return reader.code;
}

}  // namespace fiscora
