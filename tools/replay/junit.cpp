/*
 * Builds the JUnit XML text of a replay as one string. JUnitXml counts the failures, writes the
 * same tests, failures and errors attributes on both <testsuites> and <testsuite>, and then writes
 * one <testcase> per result in the given order. Each text that comes from the session or the
 * results goes through XmlEscape. XmlEscape first makes the text valid UTF-8 with SanitizeUtf8,
 * then escapes markup characters and replaces the bytes XML 1.0 cannot hold.
 */
#include "junit.h"

#include <cstdio>

#include "model/utf8.h"

namespace fiscora::replay {

namespace {

// Always three decimals, with negative values clamped to 0: 1.5 gives "1.500".
std::string Seconds(double seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.3f", seconds < 0 ? 0.0 : seconds);
  return buf;
}

}  // namespace

// Works byte by byte on the sanitized text, so multi-byte sequences pass through unchanged apart
// from the two noncharacters. Tab, newline and carriage return are kept; every other byte below
// 0x20 becomes U+FFFD.
std::string XmlEscape(std::string_view text) {
  const std::string valid = SanitizeUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (size_t i = 0; i < valid.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(valid[i]);
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += static_cast<char>(c);
        break;
      default:
        // The look-ahead checks i + 2 < size before it reads the next two bytes, and i += 2 makes
        // the loop skip the rest of the sequence that was replaced.
        if (c < 0x20) {
          out += "\xEF\xBF\xBD";
        } else if (c == 0xEF && i + 2 < valid.size() && valid[i + 1] == '\xBF' &&
                   (valid[i + 2] == '\xBE' || valid[i + 2] == '\xBF')) {
          out += "\xEF\xBF\xBD";  // U+FFFE and U+FFFF are not XML characters
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

// "errors" and "skipped" are always 0: every call that did not match, including one that was never
// sent, counts as a failure. A passing call that has flows still gets an element body, so its flow
// lines reach <system-out>.
std::string JUnitXml(std::string_view suite, const std::vector<TCallResult>& results,
                     double seconds) {
  size_t failures = 0;
  for (const TCallResult& r : results) failures += r.passed ? 0 : 1;
  const std::string name = XmlEscape(suite);
  const std::string counts = " tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"0\"";
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  xml += "<testsuites name=\"fiscora-replay\"" + counts + " time=\"" + Seconds(seconds) + "\">\n";
  xml += "  <testsuite name=\"" + name + "\"" + counts + " skipped=\"0\" time=\"" +
         Seconds(seconds) + "\">\n";
  for (const TCallResult& r : results) {
    xml += "    <testcase classname=\"" + name + "\" name=\"" +
           XmlEscape(std::to_string(r.number) + " " + r.path) + "\" time=\"" + Seconds(r.seconds) +
           "\"";
    if (r.passed && r.flows.empty()) {
      xml += "/>\n";
      continue;
    }
    xml += ">\n";
    if (!r.passed) {
      // The same escaped detail is used both as the message attribute and as the element's text.
      const std::string detail = XmlEscape(r.detail);
      xml.append("      <failure message=\"")
          .append(detail)
          .append("\" type=\"mismatch\">")
          .append(detail)
          .append("</failure>\n");
    }
    if (!r.flows.empty()) {
      xml += "      <system-out>";
      for (const std::string& flow : r.flows) xml += XmlEscape(flow) + "\n";
      xml += "</system-out>\n";
    }
    xml += "    </testcase>\n";
  }
  xml += "  </testsuite>\n</testsuites>\n";
  return xml;
}

}  // namespace fiscora::replay
