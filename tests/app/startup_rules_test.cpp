/*
 * Checks the message built when the daily log cannot be kept. If a data folder was made and the
 * day folder was created, the message is empty. Otherwise it is a heading line and then one line
 * per failed path with its reason, joined by CRLF.
 */
#include "app/startup_rules.h"

#include <gtest/gtest.h>

namespace fiscora {
namespace {

TEST(StartupLogProblem, SaysWhyTheLogCannotBeKept) {
  TDataFolderChoice made{
      "/home/t/.local/share/fiscora/Ornek", true, {{"/usr/bin/Ornek", "Permission denied"}}};
  TDataFolderChoice nowhere{"/usr/bin/Ornek",
                            false,
                            {{"/usr/bin/Ornek", "Permission denied"},
                             {"/home/t/.local/share/fiscora/Ornek", "Read-only file system"}}};
  const std::string day = "/home/t/.local/share/fiscora/Ornek/LOGS/2026-01-05";

  // A data folder found after a failed place is no problem: nothing to say.
  EXPECT_EQ(LogFolderProblemMessage(made, day, ""), "");
  EXPECT_EQ(LogFolderProblemMessage(nowhere, "/usr/bin/Ornek/LOGS/2026-01-05", "Permission denied"),
            "Не удалось создать папку данных, журнал не будет записан.\r\n"
            "/usr/bin/Ornek: Permission denied\r\n"
            "/home/t/.local/share/fiscora/Ornek: Read-only file system");
  // The data folder exists here, so only the day folder and its error are reported.
  EXPECT_EQ(LogFolderProblemMessage(made, day, "No space left on device"),
            "Не удалось создать папку журнала, журнал не будет записан.\r\n" + day +
                ": No space left on device");
}

}  // namespace
}  // namespace fiscora
