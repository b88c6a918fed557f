/*
 * Builds the text shown at start when the log cannot be kept. A data-folder failure wins and lists
 * every folder tried with its reason. Otherwise a log-folder failure is reported. Otherwise the
 * text is empty.
 */
#include "app/startup_rules.h"

#include "lang/translate.h"

namespace fiscora {

std::string LogFolderProblemMessage(const TDataFolderChoice& choice, const std::string& log_folder,
                                    const std::string& log_folder_failure) {
  if (!choice.Usable) {
    std::string text = TranslateText("Не удалось создать папку данных, журнал не будет записан.");
    for (const TDataFolderFailure& failure : choice.Failures)
      text += "\r\n" + failure.Folder + ": " + failure.Reason;
    return text;
  }
  if (!log_folder_failure.empty())
    return TranslateText("Не удалось создать папку журнала, журнал не будет записан.") + "\r\n" +
           log_folder + ": " + log_folder_failure;
  return "";
}

}  // namespace fiscora
