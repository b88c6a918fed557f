/*
 * Tests the render tool at two levels: the in-process functions (RenderAnswer through the Render
 * helper, ParseArguments, OutputFormat and Run) and the built program started through std::system
 * with its display variables removed. Sample answers are JSON literals for a ticket, a cash
 * deposit and reports built by Report, given either bare or wrapped in a
 * response_code/response_data envelope. Drawn images are compared with one another and with the
 * byte stream that ImageToPrinterBytes makes from the same drawing, which a loopback printer
 * emulator must receive unchanged. Failures are checked for a single message line, the exit status
 * and that no output file is left behind.
 */
#include "render_cli.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/loopback.h"
#include "support/printer_emulator.h"
#include "viewer/printer_image.h"

namespace fiscora::render_cli {
namespace {

// The response_data of a ticket answer with one commodity line; tests give it both bare and inside
// an envelope, so RenderAnswer must accept either form and draw the same image from both.
const std::string kTicketData = R"({
  "fiscal_id": "1", "fr_shift_number": 3,
  "reg_info": {"kkm": {"fns_kkm_id": "0101", "serial_number": "SN1"},
               "pos": {"address": "Алматы"}, "org": {"title": "ТОО Тест", "inn": "1234"}},
  "body": {"operation": 2, "fr_shift_number": 3, "shift_document_number": 7,
           "printed_ticket": "http://check.kz/?i=1",
           "itemsList": [{"type": 1, "commodity": {"name": "Хлеб", "quantity": 1000,
                          "price": {"bills": 150}, "sum": {"bills": 150}}}],
           "amounts": {"total": {"bills": 150}, "taken": {"bills": 150}}},
  "ads_info": [{"text": "Спасибо"}]
})";

// What "/MoneyPlacement" answers: the shared answer shape, a cash movement as
// its body.
const std::string kDepositData = R"({"command_type": 6, "fr_shift_number": 3,
  "reg_info": {"org": {"title": "ТОО Тест"}},
  "body": {"datetime": {"date": {"year": 2024, "month": 8, "day": 1}}, "operation": 0,
           "sum": {"bills": 500}, "fr_shift_number": 3, "operator": {"code": 1}},
  "cash_sum": 500})";

// Builds a whole report envelope whose only varying part is report_type; the tests expect types 0
// and 1 to share the long Z/X layout, types 2 and 3 the shorter section layout, and type 9 to be
// refused.
std::string Report(int type) {
  return R"({"response_code": 0, "response_data": {"report_type": )" + std::to_string(type) +
         R"(, "reg_info": {"org": {"title": "ТОО Тест"}},
      "body": {"shift_number": 3, "sectionsList": [{"section_code": "1",
               "operationsList": [{"operation": 2, "count": 2, "sum": {"bills": 300}}]}],
               "revenue": {"sum": {"bills": 300}}}}})";
}

// Holds what RenderAnswer reports: whether it succeeded, the error text on failure and the drawn
// image on success.
struct Outcome {
  bool ok;
  std::string error;
  QImage image;
};

// A width of 0 is passed through unchanged; the tests expect it to yield the default 380-pixel
// receipt, as the bare ticket shows.
Outcome Render(const std::string& mode, const std::string& text, int width = 0) {
  Outcome o{};
  o.ok = RenderAnswer(mode, text, width, o.image, o.error);
  return o;
}

TEST(RenderCli, TicketFromEnvelopeOrResponseData) {
  const Outcome bare = Render("ticket", kTicketData);
  ASSERT_TRUE(bare.ok) << bare.error;
  EXPECT_EQ(bare.image.width(), 380);
  const Outcome enveloped =
      Render("ticket", R"({"response_code": 0, "response_data": )" + kTicketData + "}");
  ASSERT_TRUE(enveloped.ok) << enveloped.error;
  // The envelope is unwrapped to its response_data, so the drawing matches the bare answer pixel
  // for pixel.
  EXPECT_EQ(enveloped.image, bare.image);
  const Outcome wide = Render("ticket", kTicketData, 576);
  ASSERT_TRUE(wide.ok);
  EXPECT_EQ(wide.image.width(), 576);
}

TEST(RenderCli, ReportLayoutFollowsReportType) {
  Outcome z = Render("report", Report(0));
  Outcome x = Render("report", Report(1));
  Outcome sections = Render("report", Report(2));
  Outcome cashiers = Render("report", Report(3));
  for (const Outcome* o : {&z, &x, &sections, &cashiers}) ASSERT_TRUE(o->ok) << o->error;
  // The Z/X layout has many more rows than the section layout.
  EXPECT_GT(z.image.height(), sections.image.height() + 200);
  // Types 0 and 1 share one layout, as do 2 and 3, so heights must match within each pair while
  // the pixels of Z and X still differ.
  EXPECT_EQ(z.image.height(), x.image.height());
  EXPECT_NE(z.image, x.image);  // different titles
  EXPECT_EQ(sections.image.height(), cashiers.image.height());
}

// Each case pairs a malformed or mismatched answer with a fragment its error must contain; every
// message must also stay on one line so it can become a single stderr line of the program.
TEST(RenderCli, BadAnswersGiveOneLineErrors) {
  struct Case {
    const char* mode;
    std::string text;
    const char* mentions;
  } cases[] = {
      {"ticket", "this is not json", "not valid JSON"},
      {"ticket", "{\"body\": ", "not valid JSON"},
      {"ticket", "[1, 2]", "not a JSON object"},
      {"ticket", R"({"fiscal_id": "1"})", "\"body\""},
      {"ticket", R"({"body": [1]})", "\"body\""},
      {"ticket", R"({"response_code": 33, "response_data": "report_not_found"})",
       "report_not_found"},
      {"ticket", R"({"response_data": 5})", "\"response_data\""},
      {"ticket", R"({"body": {"itemsList": 5}})", "itemsList"},
      {"ticket", R"({"body": {"amounts": {"total": {"bills": "many"}}}})", "bills"},
      {"ticket", R"({"reg_info": "x", "body": {"amounts": {}}})", "wrong value"},
      {"report", R"({"report_type": 9, "body": {}})", "report_type 9"},
      {"report", R"({"report_type": 0, "body": {"sectionsList": {"a": 1}}})", "sectionsList"},
      {"report", R"({"report_type": 0, "body": 5})", "\"body\""},
      // An answer of another kind is refused, not drawn as the kind asked for.
      {"ticket", Report(0), "is a report, not a ticket"},
      {"report", kTicketData, "is a ticket, not a report"},
      {"ticket", kDepositData, "not a ticket"},
      {"report", kDepositData, "not a report"},
      {"report", R"({"body": {"shift_number": 3}})", "report_type"},
  };
  for (const Case& c : cases) {
    const Outcome o = Render(c.mode, c.text);
    EXPECT_FALSE(o.ok) << c.text;
    EXPECT_NE(o.error.find(c.mentions), std::string::npos) << c.text << " -> " << o.error;
    // No message may contain a newline, even one that quotes part of the input.
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
  }
}

// A document too large to draw is refused with the renderer's own message.
TEST(RenderCli, HugeDocumentIsRefused) {
  // 400 identical lines drawn at width 4096 exceed the renderer's size limit, while the same items
  // at 576 pixels stay within it, so the refusal depends on the drawn area and not on the item
  // count alone.
  std::string items;
  for (int i = 0; i < 400; ++i) {
    items += std::string(i ? "," : "") +
             R"({"type": 1, "commodity": {"name": "Хлеб", "quantity": 1000,
                 "price": {"bills": 150}, "sum": {"bills": 150}}})";
  }
  const std::string answer = R"({"body": {"operation": 2, "itemsList": [)" + items + "]}}";
  const Outcome o = Render("ticket", answer, 4096);
  EXPECT_FALSE(o.ok);
  // rfind at position 0 checks that the message starts with the renderer's own text rather than
  // merely containing it.
  EXPECT_EQ(o.error.rfind("Документ слишком велик для показа", 0), 0u) << o.error;
  EXPECT_EQ(o.error.find('\n'), std::string::npos);
  // The same answer at a narrower width must draw, which shows the refusal above comes from the
  // size and not from the content.
  EXPECT_TRUE(Render("ticket", answer, 576).ok);
}

TEST(RenderCli, Arguments) {
  TOptions o;
  std::string error;
  ASSERT_TRUE(ParseArguments({"ticket", "in.json", "-o", "out.png", "--width", "576"}, o, error));
  EXPECT_EQ(o.Mode, "ticket");
  EXPECT_EQ(o.Input, "in.json");
  EXPECT_EQ(o.Output, "out.png");
  EXPECT_EQ(o.Width, 576);

  // Each list must be refused with a non-empty one-line error: a missing output, input or option
  // value, an unknown kind or option, a width that is zero, not a whole number or too large, a
  // format it does not write, or an extra argument.
  const std::vector<std::vector<std::string>> bad = {
      {"ticket", "in.json"},                  // no output
      {"receipt", "in.json", "-o", "x.png"},  // unknown kind
      {"ticket", "-o", "x.png"},              // no input
      {"ticket", "in.json", "-o"},            // missing value
      {"ticket", "in.json", "-o", "x.png", "--width", "0"},
      {"ticket", "in.json", "-o", "x.png", "--width", "12abc"},
      {"ticket", "in.json", "-o", "x.png", "--width", "99999999999"},
      {"ticket", "in.json", "-o", "x.png", "--colour"},
      {"ticket", "in.json", "-o", "x.gif"},  // a format it does not write
      {"ticket", "in.json", "-o", "x.png", "extra"},
  };
  for (const auto& args : bad) {
    TOptions opts;
    std::string err;
    EXPECT_FALSE(ParseArguments(args, opts, err));
    EXPECT_FALSE(err.empty());
    EXPECT_EQ(err.find('\n'), std::string::npos) << err;
  }

  // The printer's byte stream may be written instead of the image, or sent.
  TOptions p;
  // --escpos and --print may replace -o, so Output stays empty; a bare address takes port 9100,
  // and --timeout is read in seconds, 2.5 becoming 2500 milliseconds.
  ASSERT_TRUE(ParseArguments(
      {"ticket", "in.json", "--escpos", "r.bin", "--print", "10.0.0.5", "--timeout", "2.5"}, p,
      error))
      << error;
  EXPECT_EQ(p.Output, "");
  EXPECT_EQ(p.EscPos, "r.bin");
  ASSERT_TRUE(p.Printer);
  EXPECT_EQ(p.Printer->Address, "10.0.0.5");
  EXPECT_EQ(p.Printer->Port, 9100);
  EXPECT_EQ(p.Timeout, std::chrono::milliseconds(2500));
  // Refused here: an address with a space, a port above 65535, a zero or non-numeric timeout, and
  // --escpos with no file after it.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"ticket", "in.json", "--print", "my printer"},
           {"ticket", "in.json", "--print", "host:70000"},
           {"ticket", "in.json", "--print", "host", "--timeout", "0"},
           {"ticket", "in.json", "--print", "host", "--timeout", "soon"},
           {"ticket", "in.json", "--escpos"},
       }) {
    TOptions opts;
    std::string err;
    EXPECT_FALSE(ParseArguments(args, opts, err)) << args.back();
    EXPECT_FALSE(err.empty());
  }

  // The output's name chooses the format.
  const struct {
    const char* file;
    const char* format;
  } formats[] = {{"r.png", "png"},   {"R.PNG", "png"}, {"r", "png"},  {"r.jpg", "jpeg"},
                 {"r.JPEG", "jpeg"}, {"r.bmp", "bmp"}, {"r.gif", ""}, {"r.png.txt", ""}};
  for (const auto& f : formats) EXPECT_EQ(OutputFormat(f.file), f.format) << f.file;
}

// Reads a whole file as bytes; used both for the captured stderr and for binary outputs such as
// JPEG and printer streams.
std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program itself, started without any display, platform or runtime folder.
TEST(RenderCli, ProgramRunsHeadlessAndFailsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // Every file of the test lives in one temporary folder, which is removed when dir goes out of
  // scope.
  const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  const std::string in = path("answer.json");
  const std::string report = path("report.json");
  const std::string bad = path("bad.json");
  const std::string errFile = path("err.txt");
  std::ofstream(in) << R"({"response_code": 0, "response_data": )" << kTicketData << "}";
  std::ofstream(report) << Report(0);
  std::ofstream(bad) << "{\"response_data\": {\"fiscal_id\": 1, \"body\": {\"itemsList\": []}}}";
  const std::string large = path("large.json");
  std::ofstream(large) << Report(0);
  // resize_file pads the report to 16777217 bytes, one more than the limit the program reports, so
  // it must refuse the file before parsing it.
  std::filesystem::resize_file(large, 16 * 1024 * 1024 + 1);

  // Unsetting the platform, display and runtime-folder variables starts the program as on a
  // machine with none of them, which the first run below must survive with an empty stderr.
  const std::string env =
      "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR ";
  // FISCORA_RENDER_EXE is a macro giving the built program's path, so the test runs the real
  // executable.
  const std::string exe = FISCORA_RENDER_EXE;
  // Each run redirects stderr into errFile and overwrites it, so the file holds only the latest
  // run's messages; std::system returns the raw wait status, decoded below with WIFEXITED and
  // WEXITSTATUS.
  const auto run = [&](const std::string& args, const std::string& prefix = "") {
    return std::system((env + prefix + exe + " " + args + " 2>" + errFile).c_str());
  };

  EXPECT_EQ(run("ticket " + in + " -o " + path("receipt.png")), 0);
  EXPECT_EQ(ReadAll(errFile), "");  // nothing from the toolkit on stderr
  const QImage image(QString::fromStdString(path("receipt.png")));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 380);
  EXPECT_GT(image.height(), 500);

  // "-o name.jpg" writes a JPEG, not PNG bytes under that name.
  EXPECT_EQ(run("ticket " + in + " -o " + path("receipt.jpg")), 0);
  const std::string jpeg = ReadAll(path("receipt.jpg"));
  ASSERT_GE(jpeg.size(), 3u);
  // A JPEG file begins with the bytes FF D8 FF, so this proves the extension chose the format and
  // not just the name.
  EXPECT_EQ(jpeg.substr(0, 3), "\xFF\xD8\xFF");
  EXPECT_EQ(QImage(QString::fromStdString(path("receipt.jpg"))).size(), image.size());

  // The receipt faces travel with the program: with no fonts on the machine at
  // all, the same receipt comes out.
  const std::string noFonts = path("no-fonts.conf");
  // A fontconfig file naming only a cache folder leaves no system fonts, so an identical image
  // shows the receipt's fonts come from the program itself.
  std::ofstream(noFonts) << "<?xml version=\"1.0\"?><fontconfig><cachedir>" << path("fc-cache")
                         << "</cachedir></fontconfig>";
  EXPECT_EQ(run("ticket " + in + " -o " + path("bare.png"), "FONTCONFIG_FILE=" + noFonts + " "), 0);
  EXPECT_EQ(QImage(QString::fromStdString(path("bare.png"))), image);

  // Each failure is one line on stderr, with a non-zero exit and no file.
  const std::string never = path("never.png");
  // lines is the expected newline count on stderr, 1 for a message alone and 2 when the usage line
  // follows, and it also selects the expected exit status.
  const struct {
    std::string args;
    const char* mentions;
    long lines;  // an argument error is followed by the usage line
  } failures[] = {
      {"ticket " + bad + " -o " + never, "fiscal_id", 1},
      {"ticket " + report + " -o " + never, "is a report, not a ticket", 1},
      {"report " + in + " -o " + never, "is a ticket, not a report", 1},
      {"ticket " + path("missing.json") + " -o " + never, "cannot read", 1},
      // A folder, a device and an input too large to be an answer are not read.
      {"ticket " + dir.path().toStdString() + " -o " + never, "not a regular file", 1},
      {"ticket /dev/zero -o " + never, "not a regular file", 1},
      {"report " + large + " -o " + never, "larger than 16777216 bytes", 1},
      {"ticket " + in + " -o " + path("never.gif"), "image format", 2},
  };
  for (const auto& f : failures) {
    // Exit status 1, 2 for an argument error (which adds the usage line); not
    // ended by a signal.
    const int status = run(f.args);
    EXPECT_TRUE(WIFEXITED(status)) << f.args;
    EXPECT_EQ(WEXITSTATUS(status), f.lines == 2 ? 2 : 1) << f.args;
    const std::string text = ReadAll(errFile);
    EXPECT_NE(text.find(f.mentions), std::string::npos) << text;
    // Every message must start with the program's name followed by a colon and a space.
    EXPECT_EQ(text.rfind("fiscora-render: ", 0), 0u) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), f.lines) << text;
    // never.png is the output of every case, so it must not exist after any of them, nor the
    // refused never.gif.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(never)));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("never.gif")));
  }
}

// The receipt the answer draws, as the printer's byte stream.
std::vector<uint8_t> ExpectedStream() {
  // Draws the bare ticket at the default width and converts it, giving the bytes that both
  // --escpos and --print must produce.
  const Outcome drawn = Render("ticket", kTicketData);
  EXPECT_TRUE(drawn.ok) << drawn.error;
  return ImageToPrinterBytes(drawn.image);
}

TEST(RenderCli, WritesThePrinterStreamAndPrintsOnANetworkPrinter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("answer.json").toStdString();
  const std::string bin = dir.filePath("receipt.bin").toStdString();
  std::ofstream(in) << kTicketData;
  const std::vector<uint8_t> expected = ExpectedStream();

  // The emulator listens on a loopback port; its Port is passed as host:port so the program
  // connects to it instead of a real printer.
  testing::TTcpPrinter printer;
  const std::string where = "127.0.0.1:" + std::to_string(printer.Port());
  std::ostringstream out, err;
  // Run takes the argument list and two output streams, so the success line and any errors are
  // read from out and err without starting a process.
  ASSERT_EQ(render_cli::Run({"ticket", in, "--escpos", bin, "--print", where}, out, err), 0)
      << err.str();
  EXPECT_EQ(err.str(), "");
  const std::string written = ReadAll(bin);
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), expected);
  EXPECT_EQ(printer.WaitForJob(), expected);
  // The success line must name the address and the number of bytes sent.
  EXPECT_NE(out.str().find("printed on " + where + ": " + std::to_string(expected.size())),
            std::string::npos)
      << out.str();
  std::string error;
  // Decoding the stream back to a raster confirms it carries the 380-pixel width of the drawing.
  const auto raster = testing::DecodePrinterStream(expected, error);
  ASSERT_TRUE(raster) << error;
  EXPECT_EQ(raster->Width, 380);
}

TEST(RenderCli, OutputFilesAreReplacedWholeAndNeverWrittenThroughALink) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto path = [&](const char* name) { return dir.filePath(name).toStdString(); };
  const std::string in = path("answer.json");
  std::ofstream(in) << kTicketData;
  // Links planted where both files go, naming someone else's files.
  const std::string theirs_png = path("theirs.png");
  const std::string theirs_bin = path("theirs.bin");
  std::ofstream(theirs_png) << "someone else's picture";
  std::ofstream(theirs_bin) << "someone else's bytes";
  // Symbolic links sit where both outputs go; a successful run must replace them with new regular
  // files and leave the files they point to untouched.
  std::filesystem::create_symlink(theirs_png, path("receipt.png"));
  std::filesystem::create_symlink(theirs_bin, path("receipt.bin"));

  std::ostringstream out, err;
  ASSERT_EQ(
      render_cli::Run({"ticket", in, "-o", path("receipt.png"), "--escpos", path("receipt.bin")},
                      out, err),
      0)
      << err.str();
  EXPECT_EQ(ReadAll(theirs_png), "someone else's picture");
  EXPECT_EQ(ReadAll(theirs_bin), "someone else's bytes");
  EXPECT_FALSE(std::filesystem::is_symlink(path("receipt.png")));
  EXPECT_FALSE(std::filesystem::is_symlink(path("receipt.bin")));
  EXPECT_EQ(QImage(dir.filePath("receipt.png")).width(), 380);
  const std::string written = ReadAll(path("receipt.bin"));
  EXPECT_EQ(std::vector<uint8_t>(written.begin(), written.end()), ExpectedStream());

  // A file that cannot be made is one line naming it and why; nothing is left.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"ticket", in, "-o", path("no/such/receipt.png")},
        std::vector<std::string>{"ticket", in, "--escpos", path("no/such/receipt.bin")}}) {
    std::ostringstream out2, err2;
    // A path under a missing folder ends with status 1 and one line naming the path; args[3] is
    // that path in both argument lists.
    EXPECT_EQ(render_cli::Run(args, out2, err2), 1);
    const std::string said = err2.str();
    EXPECT_EQ(said.rfind("fiscora-render: cannot write " + args[3] + ": ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  // Five regular entries remain: the input, the two link targets and the two outputs; counting
  // hidden files too shows no temporary file was left by the failed writes.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 5);
}

TEST(RenderCli, PrinterFailuresEndInOneLineAndANonZeroStatus) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("answer.json").toStdString();
  std::ofstream(in) << kTicketData;
  // The three cases end a job in different ways: a connection closed partway, a printer that never
  // reads so its small receive buffer fills and the 0.3-second timeout passes, and a port with no
  // listener; each error names its kind in brackets.
  testing::TTcpPrinter hangsUp({.CloseAfter = 1000, .ReceiveBuffer = 4096});
  testing::TTcpPrinter neverReads({.NeverRead = true, .ReceiveBuffer = 4096});
  const struct {
    uint16_t port;
    const char* kind;
  } cases[] = {
      {hangsUp.Port(), "[EConnectionLost] "},
      {neverReads.Port(), "[ETimeout] "},
      {static_cast<uint16_t>(testing::UnusedPort()), "[ESocketError] "},
  };
  for (const auto& c : cases) {
    const std::string where = "127.0.0.1:" + std::to_string(c.port);
    std::ostringstream out, err;
    EXPECT_EQ(render_cli::Run({"ticket", in, "--print", where, "--timeout", "0.3"}, out, err), 1);
    const std::string text = err.str();
    EXPECT_EQ(text.rfind("fiscora-render: cannot print on " + where + ": " + c.kind, 0), 0u)
        << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    // A failed job must not report itself as printed on stdout.
    EXPECT_EQ(out.str().find("printed"), std::string::npos);
  }
}

// As a user runs it: the program prints a saved answer on a listening printer.
TEST(RenderCli, ProgramPrintsOnAListeningPrinter) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("answer.json").toStdString();
  std::ofstream(in) << R"({"response_code": 0, "response_data": )" << kTicketData << "}";
  testing::TTcpPrinter printer;
  // Unlike the other program test, this command keeps the runtime-folder and Wayland variables and
  // discards both outputs; only the exit status and the bytes the emulator receives are checked.
  const std::string command =
      std::string("env -u QT_QPA_PLATFORM -u DISPLAY ") + FISCORA_RENDER_EXE + " ticket " + in +
      " --print 127.0.0.1:" + std::to_string(printer.Port()) + " > /dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_EQ(printer.WaitForJob(), ExpectedStream());
}

}  // namespace
}  // namespace fiscora::render_cli
