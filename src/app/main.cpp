// Fiscora Configurator: start-up.

#include <QApplication>
#include <filesystem>

#include "api/http_runner.h"
#include "app/frm_configurator.h"
#include "app/log_dispatcher_qt.h"
#include "app/startup_rules.h"
#include "log/log_writer.h"
#include "viewer/frm_document_image.h"
#include "widgets/appearance.h"
#include "widgets/message_boxes.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Desktops match the window with its launcher entry and icon by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("kz.fiscora.Configurator"));
  fiscora::ui::ApplyAppearance(app);

  // Program-wide state before the window: the certificate validator shared by
  // every exchange, then the data folder with today's log folder.
  fiscora::TSSLValidator::Shared();
  fiscora::TQtLogDispatcher log_dispatcher;
  fiscora::SetLogDispatcher(&log_dispatcher);
  // A start that cannot keep its log says so instead of losing it silently.
  const std::string log_folder =
      std::filesystem::path(fiscora::GetLogFilePath("DataBase")).parent_path().string();
  const std::string log_problem = fiscora::LogFolderProblemMessage(
      fiscora::GetDataFolderChoice(), log_folder, fiscora::MakeWritableFolder(log_folder));

  int result = 0;
  {
    fiscora::TfrmConfigurator window;
    fiscora::TfrmDocumentImage viewer;  // shown when a document has been rendered
    viewer.hide();
    window.SetDocumentViewer(&viewer);
    QObject::connect(&window, &fiscora::TfrmConfigurator::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    if (!log_problem.empty()) {
      // Said once the window is up, so the box stands over it.
      QMetaObject::invokeMethod(
          &window,
          [&window, log_problem] { fiscora::TQtMessageService(&window).ShowMessage(log_problem); },
          Qt::QueuedConnection);
    }
    result = app.exec();
  }
  fiscora::SetLogDispatcher(nullptr);
  return result;
}
