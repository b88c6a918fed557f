// Fiscora Configurator: start-up.

#include <QApplication>

#include "api/http_runner.h"
#include "app/frm_configurator.h"
#include "app/log_dispatcher_qt.h"
#include "log/log_writer.h"
#include "viewer/frm_document_image.h"
#include "widgets/appearance.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  fiscora::ui::ApplyAppearance(app);

  // Program-wide state before the window: the certificate validator shared by
  // every exchange, then the data folder with today's log folder.
  fiscora::TSSLValidator::Shared();
  fiscora::TQtLogDispatcher log_dispatcher;
  fiscora::SetLogDispatcher(&log_dispatcher);
  fiscora::GetLogFilePath("DataBase");

  int result = 0;
  {
    fiscora::TfrmConfigurator window;
    fiscora::TfrmDocumentImage viewer;  // shown when a document has been rendered
    viewer.hide();
    window.SetDocumentViewer(&viewer);
    QObject::connect(&window, &fiscora::TfrmConfigurator::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    window.show();
    result = app.exec();
  }
  fiscora::SetLogDispatcher(nullptr);
  return result;
}
