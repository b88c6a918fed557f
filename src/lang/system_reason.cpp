/*
 * Turns the English failure reasons from the C library and the file reader into the applied
 * language. Each reason is matched against a fixed table, and the matching Russian source text is
 * sent through TranslateText. A "larger than N bytes" reason is rebuilt from a template with its
 * number, and anything else is returned unchanged.
 */
#include "lang/system_reason.h"

#include "common/placeholders.h"
#include "lang/translate.h"

namespace fiscora {

namespace {

// One known reason: the system's exact English text and the Russian source text looked up for it.
struct TReason {
  const char* System;
  const char* Russian;
};

// The reasons a file write, a file read or a printer connection meets.
constexpr TReason kReasons[] = {
    {"No such file or directory", "нет такого файла или папки"},
    {"Permission denied", "доступ запрещён"},
    {"Operation not permitted", "операция не разрешена"},
    {"No space left on device", "на диске нет места"},
    {"Disk quota exceeded", "превышена дисковая квота"},
    {"Read-only file system", "файловая система только для чтения"},
    {"Is a directory", "это папка"},
    {"Not a directory", "часть пути не является папкой"},
    {"File exists", "файл уже существует"},
    {"Too many levels of symbolic links", "путь ведёт через символическую ссылку"},
    {"File name too long", "слишком длинное имя файла"},
    {"Input/output error", "ошибка ввода-вывода"},
    {"Connection refused", "в соединении отказано"},
    {"Connection timed out", "время ожидания соединения истекло"},
    {"No route to host", "узел недоступен"},
    {"Network is unreachable", "сеть недоступна"},
    {"Connection reset by peer", "соединение сброшено"},
    {"Broken pipe", "соединение разорвано"},
    {"Device or resource busy", "устройство занято"},
    {"No such device", "устройство не найдено"},
    {"not a regular file", "это не обычный файл"},
};

constexpr std::string_view kLargerThan = "larger than ";
constexpr std::string_view kBytes = " bytes";

}  // namespace

std::string SystemReasonText(std::string_view reason) {
  // The comparison is exact and case-sensitive, and the first matching entry wins.
  for (const TReason& known : kReasons)
    if (reason == known.System) return TranslateText(known.Russian);
  // The size test keeps the number part non-empty. "larger than 16 bytes" gives "16", while
  // "larger than x bytes" fails the digit test and is returned as it stands.
  if (reason.starts_with(kLargerThan) && reason.ends_with(kBytes) &&
      reason.size() > kLargerThan.size() + kBytes.size()) {
    const std::string_view count =
        reason.substr(kLargerThan.size(), reason.size() - kLargerThan.size() - kBytes.size());
    if (count.find_first_not_of("0123456789") == std::string_view::npos)
      return FillPlaceholders(TranslateText("больше %s байт"), {std::string(count)},
                              TMissingValue::Keep);
  }
  return std::string(reason);
}

}  // namespace fiscora
