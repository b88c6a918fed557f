#include "widgets/ui_text.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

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

}  // namespace fiscora
