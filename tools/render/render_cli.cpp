#include "render_cli.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <charconv>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>

#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/proto/message.h"
#include "model/proto/report.h"
#include "render/report_image.h"
#include "render/ticket_image.h"

namespace fiscora::render_cli {

namespace {

constexpr int kMaxWidth = 4096;

const char* kUsage = "usage: fiscora-render ticket|report FILE -o OUTPUT.png [--width N]";

// Messages stay on one line whatever the JSON library or the file system says.
std::string OneLine(std::string text) {
  for (char& c : text) {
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
  if (data == nullptr) return &root;
  if (data->is_string()) {
    const Json* code = json::FindKey(root, "response_code");
    error = "the service answered with an error";
    if (code != nullptr && code->is_number_integer()) {
      error += " (response_code " + std::to_string(code->get<long long>()) + ")";
    }
    error += ": " + data->get<std::string>();
    return nullptr;
  }
  if (!data->is_object()) {
    error = "\"response_data\" is not an object";
    return nullptr;
  }
  return data;
}

const Json* Body(const json::RawJson& body, std::string& error) {
  if (!body.value || !body.value->is_object()) {
    error = "the answer has no \"body\" object";
    return nullptr;
  }
  return &*body.value;
}

}  // namespace

bool ParseArguments(const std::vector<std::string>& args, TOptions& options, std::string& error) {
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "-o" || a == "--output" || a == "--width") {
      if (i + 1 >= args.size()) {
        error = "missing value after " + a;
        return false;
      }
      const std::string& value = args[++i];
      if (a == "--width") {
        int width = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), width);
        if (ec != std::errc() || end != value.data() + value.size() || width <= 0 ||
            width > kMaxWidth) {
          error = "--width must be a whole number from 1 to " + std::to_string(kMaxWidth) +
                  ", not \"" + value + "\"";
          return false;
        }
        options.Width = width;
      } else {
        options.Output = value;
      }
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      error = "unknown option " + a;
      return false;
    } else {
      positional.push_back(a);
    }
  }
  if (positional.size() != 2) {
    error = "expected a document kind and one input file";
    return false;
  }
  options.Mode = positional[0];
  options.Input = positional[1];
  if (options.Mode != "ticket" && options.Mode != "report") {
    error = "unknown document kind \"" + options.Mode + "\" (ticket or report)";
    return false;
  }
  if (options.Output.empty()) {
    error = "no output file (-o OUTPUT.png)";
    return false;
  }
  return true;
}

bool RenderAnswer(const std::string& mode, const std::string& answerText, int width, QImage& image,
                  std::string& error) {
  Json root;
  try {
    root = Json::parse(answerText);
  } catch (const std::exception& e) {
    error = "not valid JSON: " + OneLine(e.what());
    return false;
  }
  const Json* data = ResponseData(root, error);
  if (data == nullptr) return false;

  try {
    if (mode == "ticket") {
      const auto response = json::FromJson<TExtendedTicketResponse>(*data);
      const Json* body = Body(response.body, error);
      if (body == nullptr) return false;
      proto::message::TRequest request;
      request.command = proto::message::TCommandTypeEnum::COMMAND_TICKET;
      json::AssignFromJson(request.ticket, *body);
      BuildTicketImage(image, request, false, width, response.reg_info, response.vat_certificate,
                       response.ads_info);
    } else {
      const auto response = json::FromJson<TExtendedReportResponse>(*data);
      const Json* body = Body(response.body, error);
      if (body == nullptr) return false;
      const auto report = json::FromJson<proto::report::TZXReport>(*body);
      switch (response.report_type) {
        case 0:
        case 1:
          BuildZXReportImage(image, report, response.report_type, false, width, response.reg_info,
                             response.vat_certificate);
          break;
        case 2:
        case 3:
          BuildCustomReportImage(image, report, response.report_type, width, response.reg_info,
                                 response.vat_certificate);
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
  if (image.isNull() || image.width() <= 0 || image.height() <= 0) {
    error = "the document came out empty";
    return false;
  }
  return true;
}

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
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

  std::ifstream in(options.Input, std::ios::binary);
  if (!in) {
    err << "fiscora-render: cannot read " << options.Input << "\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();

  // Rendering needs a GUI application object but never a display.
  std::unique_ptr<QGuiApplication> app;
  if (QCoreApplication::instance() == nullptr) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fiscora-render";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QGuiApplication>(argc, argv);
  }

  QImage image;
  if (!RenderAnswer(options.Mode, text.str(), options.Width, image, error)) {
    err << "fiscora-render: " << options.Input << ": " << error << "\n";
    return 1;
  }
  if (!image.save(QString::fromStdString(options.Output), "PNG")) {
    err << "fiscora-render: cannot write " << options.Output << "\n";
    return 1;
  }
  out << options.Output << ": " << image.width() << " x " << image.height() << "\n";
  return 0;
}

}  // namespace fiscora::render_cli
