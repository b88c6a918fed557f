#include "render_cli.h"

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fiscora::render_cli {
namespace {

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

std::string Report(int type) {
  return R"({"response_code": 0, "response_data": {"report_type": )" + std::to_string(type) +
         R"(, "reg_info": {"org": {"title": "ТОО Тест"}},
      "body": {"shift_number": 3, "sectionsList": [{"section_code": "1",
               "operationsList": [{"operation": 2, "count": 2, "sum": {"bills": 300}}]}],
               "revenue": {"sum": {"bills": 300}}}}})";
}

struct Outcome {
  bool ok;
  std::string error;
  QImage image;
};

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
  EXPECT_EQ(z.image.height(), x.image.height());
  EXPECT_NE(z.image, x.image);  // different titles
  EXPECT_EQ(sections.image.height(), cashiers.image.height());
}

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
      {"ticket", R"({"reg_info": "x", "body": {}})", "wrong value"},
      {"report", R"({"report_type": 9, "body": {}})", "report_type 9"},
      {"report", R"({"report_type": 0, "body": {"sectionsList": {"a": 1}}})", "sectionsList"},
  };
  for (const Case& c : cases) {
    const Outcome o = Render(c.mode, c.text);
    EXPECT_FALSE(o.ok) << c.text;
    EXPECT_NE(o.error.find(c.mentions), std::string::npos) << c.text << " -> " << o.error;
    EXPECT_EQ(o.error.find('\n'), std::string::npos) << o.error;
  }
}

TEST(RenderCli, Arguments) {
  TOptions o;
  std::string error;
  ASSERT_TRUE(ParseArguments({"ticket", "in.json", "-o", "out.png", "--width", "576"}, o, error));
  EXPECT_EQ(o.Mode, "ticket");
  EXPECT_EQ(o.Input, "in.json");
  EXPECT_EQ(o.Output, "out.png");
  EXPECT_EQ(o.Width, 576);

  const std::vector<std::vector<std::string>> bad = {
      {"ticket", "in.json"},                  // no output
      {"receipt", "in.json", "-o", "x.png"},  // unknown kind
      {"ticket", "-o", "x.png"},              // no input
      {"ticket", "in.json", "-o"},            // missing value
      {"ticket", "in.json", "-o", "x.png", "--width", "0"},
      {"ticket", "in.json", "-o", "x.png", "--width", "12abc"},
      {"ticket", "in.json", "-o", "x.png", "--width", "99999999999"},
      {"ticket", "in.json", "-o", "x.png", "--colour"},
  };
  for (const auto& args : bad) {
    TOptions opts;
    std::string err;
    EXPECT_FALSE(ParseArguments(args, opts, err));
    EXPECT_FALSE(err.empty());
  }
}

// The program itself, started without any display or platform setting.
TEST(RenderCli, ProgramRunsHeadlessAndFailsCleanly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string in = dir.filePath("answer.json").toStdString();
  const std::string bad = dir.filePath("bad.json").toStdString();
  const std::string out = dir.filePath("receipt.png").toStdString();
  const std::string errFile = dir.filePath("err.txt").toStdString();
  std::ofstream(in) << R"({"response_code": 0, "response_data": )" << kTicketData << "}";
  std::ofstream(bad) << "{\"response_data\": {\"fiscal_id\": 1}}";

  const std::string env = "env -u QT_QPA_PLATFORM -u DISPLAY -u WAYLAND_DISPLAY ";
  const std::string exe = FISCORA_RENDER_EXE;
  int rc = std::system((env + exe + " ticket " + in + " -o " + out + " 2>" + errFile).c_str());
  EXPECT_EQ(rc, 0);
  const QImage image(QString::fromStdString(out));
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.width(), 380);
  EXPECT_GT(image.height(), 500);

  const std::string out2 = dir.filePath("never.png").toStdString();
  rc = std::system((env + exe + " ticket " + bad + " -o " + out2 + " 2>" + errFile).c_str());
  EXPECT_NE(rc, 0);
  std::ifstream errIn(errFile);
  std::stringstream errText;
  errText << errIn.rdbuf();
  std::string lines;
  for (std::string line; std::getline(errText, line);) {
    if (line.rfind("fiscora-render:", 0) == 0) lines += line + "\n";
  }
  EXPECT_NE(lines.find("fiscal_id"), std::string::npos) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1) << lines;
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(out2)));

  rc = std::system((env + exe + " ticket " + dir.filePath("missing.json").toStdString() + " -o " +
                    out2 + " 2>/dev/null")
                       .c_str());
  EXPECT_NE(rc, 0);
}

}  // namespace
}  // namespace fiscora::render_cli
