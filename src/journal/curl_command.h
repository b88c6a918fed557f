#pragma once

// "Копировать как curl": a curl command line, for a POSIX shell, that repeats a
// call of the journal exactly: the same URL, the same headers (curl is kept from
// adding its own Accept, User-Agent and Expect), the same body, over HTTP/1.1, and for
// https with --insecure (the program accepts every certificate) and at most
// TLS 1.2 (as the program). Plain C++, no Qt.

#include <string>
#include <string_view>

#include "api/call_record.h"

namespace fiscora {

// `text` as one word of a POSIX shell: in single quotes, each single quote
// written as '\''. Every other byte (newlines, $, `, \, UTF-8) stands as it is.
std::string ShellQuote(std::string_view text);

// Why a call cannot be repeated exactly.
enum class TCurlRefusal {
  None,
  NoUrl,     // the call could not be made: there is no address to repeat
  BodyCut,   // the journal keeps only the start of its body
  ZeroByte,  // a zero byte, which no command line can carry
};

struct TCurlCommand {
  TCurlRefusal refusal = TCurlRefusal::None;
  std::string line;  // when not refused
};

TCurlCommand CurlCommand(const TCallRecord& record);

}  // namespace fiscora
