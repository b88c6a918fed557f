/*
 * Builds the scanner window's messages and decides how the window reacts to a finished decode.
 * Each message pattern is translated first and its placeholders are filled afterwards. The
 * no-camera, refused and failed messages also get a second line pointing to image files.
 */
#include "scanner/scan_rules.h"

#include "common/placeholders.h"
#include "lang/translate.h"

namespace fiscora {

namespace {

std::string Fill(const char* pattern, const std::vector<std::string>& values) {
  return FillPlaceholders(TranslateText(pattern), values, TMissingValue::Drop);
}

// Said under every camera message, so a user without a camera knows what to do.
std::string WithImageHint(std::string text) {
  text += '\n';
  text += TranslateText(
      "Откройте изображение с кодом кнопкой вверху справа или перетащите файл в "
      "это окно.");
  return text;
}

}  // namespace

bool CameraPermissionGranted(const std::vector<bool>& answers) {
  // An empty answer list, or two answers, refuses the camera even if every answer is true.
  return answers.size() == 1 && answers.front();
}

std::string ScanResultText(const TDecodedBarcode& code) {
  // Only the format number's low eight bits are shown, so 263 would show as 7.
  return Fill("[%d]: %s", {std::to_string(ScanFormatCode(code.Format) % 256), code.Text});
}

TScanReaction ReactToScan(const std::optional<TDecodedBarcode>& result, bool infoEmpty,
                          TScanSource source, const std::string& fileName) {
  TScanReaction reaction;
  if (result) {
    reaction.InfoText = ScanResultText(*result);
    // A code of another format is shown but never goes into the ticket.
    if (IsMarkingCodeFormat(result->Format)) reaction.AcceptedCode = result->Text;
  } else if (source == TScanSource::ImageFile) {
    // An image file always gets a message, whatever the line showed before.
    reaction.InfoText = NoCodeInImageText(fileName);
  } else {
    // InfoText stays unset, so the line keeps its text; an empty line has nothing to clear, so no
    // delayed clearing is requested.
    reaction.ClearInfoLater = !infoEmpty;
  }
  return reaction;
}

std::string NoCameraText() {
  return WithImageHint(TranslateText("Камера не найдена."));
}

std::string CameraStartingText() {
  return TranslateText("Камера включается…");
}

std::string CameraRefusedText() {
  return WithImageHint(TranslateText("Нет доступа к камере."));
}

std::string CameraFailedText(const std::string& reason) {
  return WithImageHint(Fill("Камера не работает: %s", {reason}));
}

std::string NotAnImageText(const std::string& fileName) {
  return Fill("Файл «%s» не является изображением.", {fileName});
}

std::string NoCodeInImageText(const std::string& fileName) {
  return Fill("На изображении «%s» штрих-код не найден.", {fileName});
}

std::string SearchingImageText(const std::string& fileName) {
  return Fill("Поиск кода на изображении «%s»…", {fileName});
}

std::string PictureTooLargeText(const std::string& fileName, std::size_t maxMegabytes,
                                long long maxMegapixels) {
  return Fill("Изображение «%s» слишком велико: читаются файлы до %d МБ и до %d млн точек.",
              {fileName, std::to_string(maxMegabytes), std::to_string(maxMegapixels)});
}

std::string PictureFileFilterText(const std::string& patterns) {
  // Qt file dialogs split filters at ";;", so the picture filter comes first and a catch-all
  // filter second.
  return Fill("Изображения (%s);;Все файлы (*)", {patterns});
}

}  // namespace fiscora
