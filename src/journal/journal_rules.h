#pragma once

// What the "Журнал вызовов" page shows, in plain C++: the texts of a row, the
// request and the answer of an entry (bodies indented), the parts each copy
// button takes, and the page's messages. Words pass through the language lookup.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "journal/call_journal.h"
#include "journal/curl_command.h"

namespace fiscora {

// A row of the list.
struct TJournalRow {
  std::string path;
  std::string time;     // "14:03:05.123"
  std::string status;   // "200 OK · код 0", or "Нет ответа: <why>"
  std::string details;  // "35 мс · запрос 120 Б · ответ 2,1 КБ"
  TCallResult result = TCallResult::Done;
  std::string spoken;  // everything above, with the result in words, for screen readers
};
TJournalRow JournalRow(const TCallRecord& record);

// The result in words: "Выполнено", "Отказано", "Сбой".
std::string ResultText(TCallResult result);

// "512 Б", "2,1 КБ", "1,5 МБ".
std::string SizeText(uint64_t bytes);
// "0,4 мс", "35 мс", "1,2 с".
std::string DurationText(int64_t microseconds);
// Local time of day "14:03:05.123" and date with time "2024-05-01 14:03:05.123".
std::string TimeOfDayText(std::chrono::system_clock::time_point moment);
std::string DateTimeText(std::chrono::system_clock::time_point moment);

// The entry's summary over its texts: start, duration, sizes.
std::string EntrySummary(const TCallRecord& record);

// The request as shown: its line ("POST <url> HTTP/1.1"), the headers, an empty
// line and the body indented; a request that never went out says so first. A
// line longer than 1,000 bytes is broken after a "↵" (so a text view never
// freezes on it); the copy buttons take the parts as they were.
std::string RequestText(const TCallRecord& record);
// The answer as shown: its status line, the headers and the body indented; a call
// without an answer says why.
std::string AnswerText(const TCallRecord& record);

// The parts the copy buttons take, exactly as they went over the wire: the
// request's URL, the answer's status line, the headers ("Name: value" lines) and
// a body as sent or received (the kept part of a cut one).
std::string StatusLine(const TCallRecord& record);
std::string HeadersText(const THttpHeaders& headers);

// JSON text re-indented for reading (two spaces a level, "\n" line breaks), every
// value as written but \u escapes of non-ASCII characters shown as the
// characters. Text that is not a JSON object or array, or would grow too large
// indented, is given back as it is.
std::string IndentJson(std::string_view text);

// Messages.
std::string CurlRefusalMessage(TCurlRefusal refusal);
std::string HarSavedMessage(const std::string& path, size_t entries, bool pins_kept);
std::string HarNotSavedMessage(const std::string& path, const std::string& why);
// "Вызовов: 12 из 40".
std::string CountText(size_t shown, size_t kept);
// A default file name for a saved journal: "fiscora-calls-20240501-140305.har".
std::string DefaultHarFileName(std::chrono::system_clock::time_point now);

}  // namespace fiscora
