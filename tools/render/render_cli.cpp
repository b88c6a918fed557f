/*
 * Reads a saved JSON answer of the service and draws it as a ticket or report image. The image can
 * be written as PNG, JPEG or BMP, turned into a receipt printer's byte stream written to a file,
 * sent to a network printer, or any mix of these. Run answers help first, then parses options with
 * ParseArguments and reads the input as a bounded regular file. It then makes an offscreen
 * QGuiApplication if none exists, draws through RenderAnswer, and writes the image before the
 * printer stream. Exit status is 2 for bad arguments and 1 for any other failure. Each error is
 * one line on stderr, prefixed with the program name.
 */
#include "render_cli.h"

#include <QBuffer>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <optional>

#include "common/file_io.h"
#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/message.h"
#include "model/proto/report.h"
#include "render/report_image.h"
#include "render/ticket_image.h"
#include "viewer/printer_image.h"
#include "viewer/printer_port.h"

namespace fiscora::render_cli {

namespace {

// ParseArguments refuses any --width outside 1 to this bound.
constexpr int kMaxWidth = 4096;

// Printed on its own for -h or --help, and after every argument error.
const char* kUsage =
    "usage: fiscora-render ticket|report FILE [-o OUTPUT.png|.jpg|.bmp] [--width N]"
    " [--escpos FILE] [--print HOST[:PORT]] [--timeout SECONDS]";

// Longest printer time-out accepted on the command line, in seconds.
constexpr double kMaxTimeout = 3600;

// Messages stay on one line whatever the JSON reader or the file system says.
std::string OneLine(std::string text) {
  for (char& c : text) {
    // Both kinds of line break become spaces, so a multi-line message from a library stays one
    // line of output.
    if (c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// The object to read as "response_data": the envelope's member, or the whole
// text when it is that object already.
const Json* ResponseData(const Json& root, std::string& error) {
  if (!root.is_object()) {
    error = "the answer is not a JSON object";
    return nullptr;
  }
  const Json* data = json::FindKey(root, "response_data");
  // Without a "response_data" member, the root itself is taken as the data.
  if (data == nullptr) return &root;
  // A string in place of the object is the service's error text. For {"response_code": 5,
  // "response_data": "busy"}, the error reads "the service answered with an error (response_code
  // 5): busy".
  if (data->is_string()) {
    const Json* code = json::FindKey(root, "response_code");
    error = "the service answered with an error";
    if (code != nullptr && code->is_number_integer()) {
      error += " (response_code " + std::to_string(code->get<long long>()) + ")";
    }
    error += ": " + data->get<std::string>();
    return nullptr;
  }
  // Any other value, such as a number or an array, is refused.
  if (!data->is_object()) {
    error = "\"response_data\" is not an object";
    return nullptr;
  }
  return data;
}

// Why an answer of another kind cannot be drawn as the one asked for.
std::string WrongKind(const std::string& mode, TAnswerKind found) {
  // ParseArguments lets through only "ticket" and "report", so any mode other than "ticket" is
  // treated as a report.
  if (mode == "ticket") {
    return found == TAnswerKind::Report
               ? "the answer is a report, not a ticket"
               : "the answer is not a ticket: its \"body\" holds none of a ticket's keys "
                 "(\"itemsList\", \"amounts\", \"paymentsList\", ...)";
  }
  return found == TAnswerKind::Ticket
             ? "the answer is a ticket, not a report"
             : "the answer is not a report: it has no whole-number \"report_type\"";
}

const Json* Body(const json::RawJson& body, std::string& error) {
  // The body is kept as raw JSON; when it is missing or not an object it is refused, and the
  // pointer returned points into body.value.
  if (!body.value || !body.value->is_object()) {
    error = "the answer has no \"body\" object";
    return nullptr;
  }
  return &*body.value;
}

// Qt's own diagnostics (such as "QStandardPaths: XDG_RUNTIME_DIR not set") are
// not the program's output: an error stays one line on stderr.
void QuietQtMessages(QtMsgType type, const QMessageLogContext&, const QString& message) {
  // Debug, info and warning messages are dropped; only critical and fatal ones reach stderr, on
  // one line.
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "fiscora-render: %s\n",
                 OneLine(message.toLocal8Bit().toStdString()).c_str());
  }
}

// Writes the stream to the --escpos file and sends it to the --print printer,
// as asked; returns the exit status.
int WritePrinterStream(const TOptions& options, const std::vector<uint8_t>& stream,
                       std::ostream& out, std::ostream& err) {
  // An empty EscPos means no stream file was asked for.
  if (!options.EscPos.empty()) {
    // Replaced whole or not at all: a full disk leaves the earlier file, and a link
    // planted at the name is replaced, not written through.
    std::string error;
    if (!WriteFileAtomically(
            options.EscPos,
            std::string_view(reinterpret_cast<const char*>(stream.data()), stream.size()), {},
            error)) {
      err << "fiscora-render: cannot write " << options.EscPos << ": " << OneLine(error) << "\n";
      return 1;
    }
    out << options.EscPos << ": " << stream.size() << " bytes\n";
  }
  if (options.Printer) {
    // The one --timeout value fills both fields of TPrintTimeouts.
    TNetworkPrinterPort port(options.Printer->Address, options.Printer->Port);
    const TPrintTimeouts timeouts{options.Timeout, options.Timeout};
    // PrintStream gives a value only on failure; its Kind and Message make up the error. Because
    // the stream file is written first, it remains even when printing fails.
    if (const std::optional<TPrintError> failure = PrintStream(port, stream, timeouts)) {
      err << "fiscora-render: cannot print on " << options.Printer->Caption << ": ["
          << failure->Kind << "] " << OneLine(failure->Message) << "\n";
      return 1;
    }
    out << "printed on " << options.Printer->Caption << ": " << stream.size() << " bytes\n";
  }
  return 0;
}

}  // namespace

// The format comes from the suffix, ignoring case: "out.JPG" gives "jpeg", and a name with no
// suffix gives "png". Any other suffix gives an empty string, which ParseArguments reports.
std::string OutputFormat(const std::string& file) {
  const QString suffix = QFileInfo(QString::fromStdString(file)).suffix().toLower();
  if (suffix.isEmpty() || suffix == "png") return "png";
  if (suffix == "jpg" || suffix == "jpeg") return "jpeg";
  if (suffix == "bmp") return "bmp";
  return {};
}

bool ParseArguments(const std::vector<std::string>& args, TOptions& options, std::string& error) {
  QCommandLineParser parser;
  // A single dash also marks a long option, so "-width" is read as "--width" rather than as a
  // bundle of short options.
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption output({"o", "output"}, "Image file to write.", "OUTPUT");
  const QCommandLineOption width("width", "Width in dots (default 380).", "N");
  const QCommandLineOption escpos("escpos", "File for the receipt printer's byte stream.", "FILE");
  const QCommandLineOption print("print", "Network printer to print on.", "HOST[:PORT]");
  const QCommandLineOption timeout("timeout", "Printer time-out in seconds (default 10).",
                                   "SECONDS");
  parser.addOption(output);
  parser.addOption(width);
  parser.addOption(escpos);
  parser.addOption(print);
  parser.addOption(timeout);
  parser.addPositionalArgument("kind", "ticket or report");
  parser.addPositionalArgument("file", "the saved answer of the service");
  // QCommandLineParser takes the first entry as the program's name, so one is put in front of the
  // arguments.
  QStringList arguments{"fiscora-render"};
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  if (!parser.parse(arguments)) {
    error = OneLine(parser.errorText().toStdString());
    return false;
  }
  if (parser.isSet(width)) {
    bool ok = false;
    const QString value = parser.value(width);
    const int w = value.toInt(&ok);
    // toInt fails on text and on fractions such as "3.5", and both are refused like values outside
    // 1 to 4096.
    if (!ok || w <= 0 || w > kMaxWidth) {
      error = "--width must be a whole number from 1 to " + std::to_string(kMaxWidth) + ", not \"" +
              value.toStdString() + "\"";
      return false;
    }
    options.Width = w;
  }
  const QStringList positional = parser.positionalArguments();
  // Exactly two positionals are required: the kind, then the file.
  if (positional.size() != 2) {
    error = "expected a document kind and one input file";
    return false;
  }
  options.Mode = positional[0].toStdString();
  options.Input = positional[1].toStdString();
  if (options.Mode != "ticket" && options.Mode != "report") {
    error = "unknown document kind \"" + options.Mode + "\" (ticket or report)";
    return false;
  }
  if (parser.isSet(print)) {
    const QString value = parser.value(print);
    // ParseNetworkPrinter gives an empty optional for a value it cannot read.
    options.Printer = ParseNetworkPrinter(value.toStdString());
    if (!options.Printer) {
      error = "--print needs a printer as HOST or HOST:PORT, not \"" + value.toStdString() + "\"";
      return false;
    }
  }
  if (parser.isSet(timeout)) {
    bool ok = false;
    const QString value = parser.value(timeout);
    const double seconds = value.toDouble(&ok);
    // !(seconds > 0) also refuses NaN, for which every comparison is false; infinity fails the
    // upper bound.
    if (!ok || !(seconds > 0) || seconds > kMaxTimeout) {
      error = "--timeout must be a number of seconds above 0 and up to 3600, not \"" +
              value.toStdString() + "\"";
      return false;
    }
    // Seconds become whole milliseconds: 2.5 gives 2500.
    options.Timeout = std::chrono::milliseconds(std::llround(seconds * 1000));
  }
  // An option that was not given reads as an empty string.
  options.EscPos = parser.value(escpos).toStdString();
  options.Output = parser.value(output).toStdString();
  if (options.Output.empty() && options.EscPos.empty() && !options.Printer) {
    error = "nothing to write (-o OUTPUT.png, --escpos FILE or --print HOST[:PORT])";
    return false;
  }
  // An unknown image suffix is refused before the input is read.
  if (!options.Output.empty() && OutputFormat(options.Output).empty()) {
    error = "cannot tell the image format of " + options.Output +
            " (name it .png, .jpg, .jpeg or .bmp)";
    return false;
  }
  return true;
}

bool RenderAnswer(const std::string& mode, const std::string& answerText, int width, QImage& image,
                  std::string& error) {
  Json root;
  try {
    root = json::parse(answerText);
  } catch (const json::SyntaxError& e) {
    error = "not valid JSON: " + OneLine(e.what());
    return false;
  }
  // On failure ResponseData has already filled error.
  const Json* data = ResponseData(root, error);
  if (data == nullptr) return false;
  const TAnswerKind kind = AnswerKindOf(*data);
  // Kinds are compared before conversion, so a report given as a ticket gets a clear message
  // instead of a conversion error.
  const TAnswerKind wanted = mode == "ticket" ? TAnswerKind::Ticket : TAnswerKind::Report;
  if (kind != wanted) {
    error = WrongKind(mode, kind);
    return false;
  }

  TRenderResult drawn;
  try {
    if (mode == "ticket") {
      const auto response = json::FromJson<TExtendedTicketResponse>(*data);
      const Json* body = Body(response.body, error);
      if (body == nullptr) return false;
      // Ticket drawing takes a whole request, so the body is placed in a COMMAND_TICKET request.
      proto::message::TRequest request;
      request.command = proto::message::TCommandTypeEnum::COMMAND_TICKET;
      json::AssignFromJson(request.ticket, *body);
      drawn = BuildTicketImage(image, request, false, width, response.reg_info,
                               response.vat_certificate, response.ads_info);
    } else {
      const auto response = json::FromJson<TExtendedReportResponse>(*data);
      const Json* body = Body(response.body, error);
      if (body == nullptr) return false;
      const auto report = json::FromJson<proto::report::TZXReport>(*body);
      // Types 0 and 1 are drawn as Z and X reports; types 2 and 3 (sections and cashiers) are
      // drawn as custom reports.
      switch (response.report_type) {
        case 0:
        case 1:
          drawn = BuildZXReportImage(image, report, response.report_type, false, width,
                                     response.reg_info, response.vat_certificate);
          break;
        case 2:
        case 3:
          drawn = BuildCustomReportImage(image, report, response.report_type, width,
                                         response.reg_info, response.vat_certificate);
          break;
        default:
          error = "unknown report_type " + std::to_string(response.report_type) +
                  " (0 Z, 1 X, 2 sections, 3 cashiers)";
          return false;
      }
    }
  } catch (const json::ConversionError& e) {
    error = "wrong value in the answer: " + OneLine(e.what());
    return false;
  } catch (const std::exception& e) {
    error = "cannot read the answer: " + OneLine(e.what());
    return false;
  }
  // A failed drawing converts to false and carries its reason in Message.
  if (!drawn) {
    error = OneLine(drawn.Message);
    return false;
  }
  // Even a successful drawing is refused when it yields no pixels.
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    error = "the document came out empty";
    return false;
  }
  return true;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Help is looked for before parsing, so -h works even when the required arguments are missing.
  for (const std::string& a : args) {
    if (a == "-h" || a == "--help") {
      out << kUsage << "\n";
      return 0;
    }
  }
  TOptions options;
  std::string error;
  if (!ParseArguments(args, options, error)) {
    err << "fiscora-render: " << error << "\n" << kUsage << "\n";
    return 2;
  }

  // A folder, a device or a FIFO is refused unread, as is an input too large
  // to be a saved answer.
  const TFileReadResult input = ReadRegularFile(options.Input, kMaxInputBytes);
  if (!input.ok()) {
    err << "fiscora-render: cannot read " << options.Input << ": "
        << OneLine(FileReadErrorText(input, kMaxInputBytes)) << "\n";
    return 1;
  }

  // Rendering needs a GUI application object but never a display.
  const QtMessageHandler previous = qInstallMessageHandler(QuietQtMessages);
  std::unique_ptr<QGuiApplication> app;
  // An existing application object is used as it is; app then stays null, and the reset at the end
  // does nothing.
  if (QCoreApplication::instance() == nullptr) {
    // Offscreen rendering needs no display; a platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QGuiApplication keeps referring to argc and argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "fiscora-render";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  int status = 0;
  QImage image;
  // With no -o, the format is "png" but goes unused.
  const std::string format = OutputFormat(options.Output);
  if (!RenderAnswer(options.Mode, input.bytes, options.Width, image, error)) {
    err << "fiscora-render: " << options.Input << ": " << error << "\n";
    status = 1;
  } else if (options.Output.empty()) {
    // Only the printer's byte stream is asked for.
  } else if (!QImageWriter::supportedImageFormats().contains(QByteArray::fromStdString(format))) {
    err << "fiscora-render: cannot write " << format << " images on this machine\n";
    status = 1;
  } else {
    // Encoded in memory, then the file is replaced whole (never through a link).
    QBuffer encoded;
    encoded.open(QIODevice::WriteOnly);
    QImageWriter writer(&encoded, QByteArray::fromStdString(format));
    // JPEG is written at quality 95.
    if (format == "jpeg") writer.setQuality(95);
    std::string write_error;
    if (!writer.write(image)) {
      err << "fiscora-render: cannot write " << options.Output << ": "
          << OneLine(writer.errorString().toStdString()) << "\n";
      status = 1;
    } else if (!WriteFileAtomically(
                   options.Output,
                   std::string_view(encoded.data().constData(),
                                    static_cast<std::size_t>(encoded.data().size())),
                   {}, write_error)) {
      err << "fiscora-render: cannot write " << options.Output << ": " << OneLine(write_error)
          << "\n";
      status = 1;
    } else {
      out << options.Output << ": " << image.width() << " x " << image.height() << "\n";
    }
  }
  // The printer stream is made only after the image stage succeeds, from the same drawn image.
  if (status == 0 && (!options.EscPos.empty() || options.Printer)) {
    status = WritePrinterStream(options, ImageToPrinterBytes(image), out, err);
  }
  // The application is destroyed before the previous handler comes back, so its shutdown messages
  // are filtered too.
  app.reset();
  qInstallMessageHandler(previous);
  return status;
}

}  // namespace fiscora::render_cli
