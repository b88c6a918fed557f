#pragma once

// The command line renderer: reads a "/TradeOperation" or "/ZXReport" answer
// (the whole envelope or just its "response_data") and writes the document
// image as a PNG (or JPEG or BMP, by the output file's name), the receipt
// printer's byte stream of it, or sends that stream to a network printer.
//
//   fiscora-render ticket FILE -o receipt.png [--width N]
//   fiscora-render report FILE -o report.png [--width N]
//   fiscora-render ticket FILE [-o receipt.png] [--escpos receipt.bin]
//                  [--print HOST[:PORT]] [--timeout SECONDS]
//
// An answer of another kind (a report given as a ticket, a cash movement) is
// refused, as is a document too large to draw, each with a one-line error and a
// non-zero exit status.

#include <QImage>
#include <chrono>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "viewer/printer_list.h"

namespace fiscora::render_cli {

// The largest input read: a saved answer, indented, of a receipt of 1,000
// positions takes about 3 MB.
inline constexpr std::size_t kMaxInputBytes = std::size_t{16} << 20;

// What to draw, read from the command line.
struct TOptions {
  std::string Mode;  // "ticket" or "report"
  std::string Input;
  std::string Output;  // the image file; may be empty when the document is printed
  int Width = 0;       // 0: the default receipt width
  std::string EscPos;  // file for the printer's byte stream
  std::optional<TPrinterEntry> Printer;  // network printer to print on
  // How long to wait for the printer: to connect, and without progress while sending.
  std::chrono::milliseconds Timeout{10000};
};

// The image format an output file name asks for: "png" (also for a name without
// a suffix), "jpeg" or "bmp"; empty for any other suffix.
std::string OutputFormat(const std::string& file);

// Parses the arguments (without the program name). On failure returns false and
// sets error to a one-line reason.
bool ParseArguments(const std::vector<std::string>& args, TOptions& options, std::string& error);

// Draws the answer text into image. On failure returns false and sets error to a
// one-line reason naming the problem. Needs a QGuiApplication.
bool RenderAnswer(const std::string& mode, const std::string& answerText, int width, QImage& image,
                  std::string& error);

// The whole program: messages go to out and err; returns the exit status.
// Creates the application object (offscreen when no platform is set) unless one
// exists.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace fiscora::render_cli
