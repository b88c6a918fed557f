#pragma once

// What the fuzz targets share: a check that ends the run with a message when an
// invariant breaks (libFuzzer then keeps the input as a crash), and the time
// zone every target runs in.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>

namespace fiscora::fuzz {

[[noreturn]] inline void Fail(std::string_view what, std::string_view detail) {
  std::fprintf(stderr, "fuzz check failed: %.*s\n%.*s\n", static_cast<int>(what.size()),
               what.data(), static_cast<int>(detail.size()), detail.data());
  std::abort();
}

inline void Check(bool ok, std::string_view what, std::string_view detail = {}) {
  if (!ok) Fail(what, detail);
}

// UTC+5 with a daylight-saving rule, written out so that no time-zone database
// is needed: conversions then meet both a fixed offset and the hour that is
// skipped or repeated each year.
inline void UseFuzzTimeZone() {
  setenv("TZ", "ALMT-5ALMST,M3.5.0,M10.5.0/3", 1);
  tzset();
}

}  // namespace fiscora::fuzz
