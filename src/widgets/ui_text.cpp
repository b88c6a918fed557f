#include "widgets/ui_text.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <memory>
#include <vector>

#include "lang/translate.h"

namespace fiscora {

QString UiText(std::string_view source) {
  return QString::fromStdString(TranslateText(source));
}

void AnnounceLanguageChange() {
  // A widget hands the event on to its children, so the windows are enough.
  for (QWidget* window : QApplication::topLevelWidgets()) {
    QEvent event(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window, &event);
  }
}

QString UseQtTranslations(std::string_view language) {
  static std::vector<std::unique_ptr<QTranslator>> installed;
  for (const auto& translator : installed) QCoreApplication::removeTranslator(translator.get());
  installed.clear();

  const QString name = QString::fromUtf8(language.data(), qsizetype(language.size())).toUpper();
  QStringList candidates;
  if (name == QLatin1String("KZ")) candidates = {QStringLiteral("kk"), QStringLiteral("ru")};
  if (name == QLatin1String("RU")) candidates = {QStringLiteral("ru")};
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const QString& code : candidates) {
    // qtbase holds the dialogs' and the buttons' texts; the others, the reasons
    // the camera and Bluetooth give.
    for (const char* module : {"qtbase", "qtmultimedia", "qtconnectivity"}) {
      auto translator = std::make_unique<QTranslator>();
      if (translator->load(QLatin1String(module) + u'_' + code, folder))
        installed.push_back(std::move(translator));
    }
    if (installed.empty()) continue;
    for (const auto& translator : installed) QCoreApplication::installTranslator(translator.get());
    return code;
  }
  return {};
}

}  // namespace fiscora
