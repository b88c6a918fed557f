/*
 * Turns a command line into one printed result per picture file. Run looks for a help request
 * first, then parses the arguments into TOptions; a wrong command line ends with exit status 2
 * before Qt is touched. It then installs a message handler and, when there is none yet, creates an
 * offscreen application object, and only after that loads any picture. ScanFile loads, reads and
 * prints each file in turn. The Qt handler is restored and the application object destroyed in the
 * reverse order of their setup.
 */
#include "scan_cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <memory>

#include "scanner/scan_frame.h"
#include "scanner/scan_rules.h"
#include "scanner/still_reader.h"

namespace fiscora::scan_cli {

namespace {

const char* kUsage = "usage: fiscora-scan [--all-formats] [--gs] FILE...";

// Each CR or LF becomes a space and the length stays the same, so a file name or Qt message with
// line breaks still makes a one-line reason.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Qt's own diagnostics are not the program's output: a reason stays one line
// on stderr.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Debug, info and warning messages are dropped; only critical and fatal ones reach stderr, with
  // the program's prefix.
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "fiscora-scan: %s\n",
                 OneLine(message.toLocal8Bit().toStdString()).c_str());
  }
}

// What one file gave; true when it was a marking code.
bool ScanFile(const std::string& file, const TOptions& options, bool named, std::ostream& out,
              std::ostream& err) {
  // The file name prefixes the result only when several files were given, so a single-file run
  // prints the bare "[code]: text".
  const std::string prefix = named ? file + ": " : std::string();
  const TLoadedPicture loaded = LoadCodePicture(QString::fromStdString(file));
  // A null image means loading failed, and the loader's reason is printed in place of a result.
  if (loaded.Image.isNull()) {
    err << "fiscora-scan: " << file << ": " << OneLine(loaded.Reason) << "\n";
    return false;
  }
  const QImage& image = loaded.Image;
  // The image's own bits, size and row stride are handed to the reader as they are, described as
  // Rgb32.
  const TStillRead read =
      ReadStillPicture({image.constBits(), image.width(), image.height(),
                        static_cast<int>(image.bytesPerLine()), TScanPixelLayout::Rgb32});
  if (!read.Code) {
    err << "fiscora-scan: " << file << ": no code found\n";
    return false;
  }
  const bool marking = IsMarkingCodeFormat(read.Code->Format);
  // A code that is not a marking code is printed only with --all-formats, but it still gets a
  // reason on stderr and still counts as a failure.
  if (marking || options.AllFormats) {
    out << prefix << ResultLine(*read.Code, options.VisibleGs) << "\n";
  }
  if (!marking) {
    err << "fiscora-scan: " << file << ": no marking code; "
        << (options.AllFormats ? "the code found is only shown"
                               : "a code that is only shown was found (--all-formats prints it)")
        << "\n";
  }
  return marking;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, TOptions& options, std::string& error) {
  // After "--" every argument is a file, even one such as "--gs". A lone "-" has size 1, so it is
  // taken as a file name, not an option.
  bool optionsEnd = false;
  for (const std::string& a : args) {
    if (!optionsEnd && a == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && a == "--all-formats") {
      options.AllFormats = true;
    } else if (!optionsEnd && a == "--gs") {
      options.VisibleGs = true;
    } else if (!optionsEnd && a.size() > 1 && a[0] == '-') {
      error = "unknown option " + OneLine(a);
      return false;
    } else {
      options.Files.push_back(a);
    }
  }
  // Options alone, with no file, are a wrong command line.
  if (options.Files.empty()) {
    error = "no picture file given";
    return false;
  }
  return true;
}

std::string PrintableText(const std::string& text, bool visibleGs) {
  std::string shown;
  shown.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    // GS passes through raw unless visibleGs is set. Backslashes are doubled so a literal "\x1D"
    // in the text cannot be mistaken for an escaped byte. Bytes 0x80 and above pass unchanged.
    if (byte == 0x1D) {
      shown += visibleGs ? "<GS>" : "\x1D";
    } else if (c == '\\') {
      shown += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Room for backslash, "x", two hex digits and the terminator; byte 0x0A becomes "\x0A".
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return shown;
}

std::string ResultLine(const TDecodedBarcode& code, bool visibleGs) {
  return ScanResultText({code.Format, PrintableText(code.Text, visibleGs)});
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is looked for before parsing, so "-h" anywhere before "--" prints the usage even after an
  // unknown option, while "-- -h" scans a file named "-h".
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "-h" || a == "--help") {
      out << kUsage << "\n";
      return 0;
    }
  }
  TOptions options;
  std::string error;
  if (!ParseArguments(args, options, error)) {
    err << "fiscora-scan: " << error << "\n" << kUsage << "\n";
    return 2;
  }

  // Image plugins need an application object but never a display.
  const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
  // An application object that already exists is left alone. QT_QPA_PLATFORM is set to offscreen
  // only when it is unset or empty.
  std::unique_ptr<QGuiApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QGuiApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "fiscora-scan";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }
  bool all = true;
  for (const std::string& file : options.Files) {
    // ScanFile comes before the && so that every file is scanned even after one has failed.
    all = ScanFile(file, options, options.Files.size() > 1, out, err) && all;
    // Flushed after each file so a result line is written before the next file's reasons on err.
    out.flush();
  }
  // The application is destroyed before the old handler returns, so messages during teardown are
  // still kept to one line.
  app.reset();
  qInstallMessageHandler(previous);
  // Status 0 only when every file gave a marking code.
  return all ? 0 : 1;
}

}  // namespace fiscora::scan_cli
