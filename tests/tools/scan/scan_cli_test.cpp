// fiscora-scan as a script runs it: one line per file, reasons on stderr, the
// exit status telling whether every file gave a marking code.

#include "scan_cli.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include "support/code_pictures.h"

namespace fiscora {
namespace {

// The group separator byte 0x1D, which the marking code holds between its parts and which --gs
// prints as <GS>.
const std::string kGs(1, '\x1D');
// The text that the marking-code pictures must decode to, compared byte for byte with the tool's
// output.
const std::string kMarkingCode =
    "0104601234567893215Ab!Cd" + kGs + "91EE07" + kGs + "92dGhpcyBpcyBhIHRlc3Q=";

std::string Picture(const char* name) {
  return std::string(FISCORA_SCANNER_PICTURES "/") + name;
}

struct TRun {
  int Status = -1;
  std::string Out;
  std::string Err;
};

// Waits up to 60 s. If the run does not finish in time, that counts as a failed expectation, but
// the test still gets back whatever was read so far.
TRun Scan(const std::vector<std::string>& args) {
  QProcess process;
  QStringList arguments;
  for (const std::string& a : args) arguments << QString::fromStdString(a);
  process.start(QStringLiteral(FISCORA_SCAN_EXE), arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  return {process.exitCode(), process.readAllStandardOutput().toStdString(),
          process.readAllStandardError().toStdString()};
}

class ScanCliTest : public ::testing::Test {
 protected:
  // QTemporaryDir removes itself with the fixture, so pictures saved in one test never reach
  // another.
  void SetUp() override { ASSERT_TRUE(dir.isValid()); }
  // A picture of a code drawn by zxing-cpp's writer.
  std::string Save(const char* name, const testing::TGrayPicture& code) {
    // One byte per pixel in Grayscale8 makes the row stride equal the width. QImage does not copy
    // the buffer, so code has to outlive image, which it does until the save.
    const QImage image(code.Pixels.data(), code.Width, code.Height, code.Width,
                       QImage::Format_Grayscale8);
    const QString path = dir.filePath(QString::fromLatin1(name));
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
  }
  QTemporaryDir dir;
};

TEST_F(ScanCliTest, AMarkingCodeGivesTheWindowsLineWithItsSeparators) {
  const TRun one = Scan({Picture("quiet_zone.png")});
  EXPECT_EQ(one.Status, 0);
  // With a single file the line has no file-name prefix, and the separators stay as raw bytes.
  EXPECT_EQ(one.Out, "[32]: " + kMarkingCode + "\n");
  EXPECT_EQ(one.Err, "");

  // Several files: each line names its file; --gs shows the separators.
  const TRun several = Scan({"--gs", Picture("contrast.webp"), Picture("inverted.png")});
  EXPECT_EQ(several.Status, 0);
  EXPECT_EQ(several.Out,
            Picture("contrast.webp") +
                ": [32]: 0104601234567893215Ab!Cd<GS>91EE07<GS>92dGhpcyBpcyBhIHRlc3Q=\n" +
                Picture("inverted.png") + ": [128]: 4006381333931\n");
}

TEST_F(ScanCliTest, FilesWithoutAMarkingCodeGetAReasonAndFailTheRun) {
  const std::string qr =
      Save("qr.png", testing::DrawCode(ZXing::BarcodeFormat::QRCode, "line one\nline two", 4));
  const std::string blank = Save("blank.png", testing::OnPage({}, 200, 100, 0, 0));
  const std::string good = Picture("inverted.png");

  // Reasons appear on stderr in argument order. One file without a marking code makes the status 1
  // even though the good file still prints its line.
  const TRun run =
      Scan({good, qr, blank, dir.path().toStdString(), dir.filePath("gone.png").toStdString()});
  EXPECT_EQ(run.Status, 1);
  EXPECT_EQ(run.Out, good + ": [128]: 4006381333931\n");
  EXPECT_EQ(run.Err,
            "fiscora-scan: " + qr +
                ": no marking code; a code that is only shown was found (--all-formats prints "
                "it)\n"
                "fiscora-scan: " +
                blank + ": no code found\nfiscora-scan: " + dir.path().toStdString() +
                ": not a regular file\nfiscora-scan: " + dir.filePath("gone.png").toStdString() +
                ": No such file or directory\n");

  // --all-formats prints the shown code, on one line; the run still fails.
  const TRun all = Scan({"--all-formats", qr});
  EXPECT_EQ(all.Status, 1);
  // The newline inside the code is escaped as \x0A, so one code always fills exactly one line.
  EXPECT_EQ(all.Out, "[0]: line one\\x0Aline two\n");
  EXPECT_EQ(all.Err, "fiscora-scan: " + qr + ": no marking code; the code found is only shown\n");
}

TEST_F(ScanCliTest, AWrongCommandLineIsRefusedWithTheUsage) {
  const std::string usage = "usage: fiscora-scan [--all-formats] [--gs] FILE...\n";
  // A wrong command line gives status 2 with the usage on stderr, while --help gives status 0 with
  // the usage on stdout.
  const TRun none = Scan({});
  EXPECT_EQ(none.Status, 2);
  EXPECT_EQ(none.Err, "fiscora-scan: no picture file given\n" + usage);
  const TRun unknown = Scan({"--verbose", Picture("inverted.png")});
  EXPECT_EQ(unknown.Status, 2);
  EXPECT_EQ(unknown.Err, "fiscora-scan: unknown option --verbose\n" + usage);
  const TRun help = Scan({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_EQ(help.Out, usage);
  // After "--" a name that starts with a dash is a file.
  scan_cli::TOptions options;
  std::string error;
  // "--" ends the options: the first --gs sets VisibleGs, and everything after "--" is taken as a
  // file, even "-".
  ASSERT_TRUE(scan_cli::ParseArguments({"--gs", "--", "--gs", "-"}, options, error));
  EXPECT_TRUE(options.VisibleGs);
  EXPECT_EQ(options.Files, (std::vector<std::string>{"--gs", "-"}));
}

TEST(ScanCliText, EveryByteStaysVisibleOnOneLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"01" + kGs + "21", "01" + kGs + "21"},
      {"a\nb\rc\td", "a\\x0Ab\\x0Dc\\x09d"},
      {"C:\\x0A", "C:\\\\x0A"},  // a backslash is doubled, so the escapes are unambiguous
      {std::string("nul\0end", 7), "nul\\x00end"},
      {"\x7F", "\\x7F"},
      {"Қазақ", "Қазақ"},
  };
  for (const auto& [text, shown] : cases) {
    EXPECT_EQ(scan_cli::PrintableText(text, false), shown);
  }
  EXPECT_EQ(scan_cli::PrintableText("01" + kGs + "21", true), "01<GS>21");
  // An ITF result is printed with the same "[n]: text" shape as the other lines, here with n shown
  // as 0.
  EXPECT_EQ(scan_cli::ResultLine({TScanFormat::ITF, "12345678901231"}, false),
            "[0]: 12345678901231");
}

}  // namespace
}  // namespace fiscora
