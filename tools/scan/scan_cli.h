#pragma once

// The command-line code reader: reads each picture file given with every
// effort of the scanner window's picture reading and prints one line per
// file.
//
//   fiscora-scan [--all-formats] [--gs] FILE...
//
// A file with a marking code (Data Matrix, EAN-8, EAN-13, ITF) gives
// "[code]: text" on standard output, as the scanner window shows it, preceded
// by "FILE: " when several files are given. A file without one gives a
// one-line reason on standard error. The exit status is 0 when every file
// gave a marking code, 1 otherwise, 2 for a wrong command line.

#include <ostream>
#include <string>
#include <vector>

#include "scanner/barcode_decoder.h"

namespace fiscora::scan_cli {

struct TOptions {
  bool AllFormats = false;  // also print codes that are only shown (QR, Code 128, ...)
  bool VisibleGs = false;   // print group separators as "<GS>"
  std::vector<std::string> Files;
};

// Parses the arguments (without the program name). On failure returns false
// and sets error to a one-line reason.
bool ParseArguments(const std::vector<std::string>& args, TOptions& options, std::string& error);

// The decoded text made fit for one line: a group separator stays as it is
// (or becomes "<GS>" with visibleGs), a backslash becomes "\\" and every other
// control character "\xHH", so no text can break the line or hide a byte.
std::string PrintableText(const std::string& text, bool visibleGs);

// The line of a code: the scanner window's "[code]: text" of the printable text.
std::string ResultLine(const TDecodedBarcode& code, bool visibleGs);

// The whole program: lines go to out, reasons to err; returns the exit
// status. Creates the application object (offscreen when no platform is set)
// unless one exists.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fiscora::scan_cli
