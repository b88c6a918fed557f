// Fiscora Configurator: start-up.

#include <QApplication>
#include <QCommandLineParser>
#include <filesystem>

#include "api/http_runner.h"
#include "app/frm_configurator.h"
#include "app/log_dispatcher_qt.h"
#include "app/startup_rules.h"
#include "lang/lang_pack.h"
#include "log/log_writer.h"
#include "viewer/frm_document_image.h"
#include "widgets/appearance.h"
#include "widgets/message_boxes.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  // Desktops match the window with its launcher entry and icon by this name.
  QGuiApplication::setDesktopFileName(QStringLiteral("kz.fiscora.Configurator"));
  fiscora::ui::ApplyAppearance(app);

  QCommandLineParser options;
  options.setApplicationDescription(QStringLiteral("Fiscora Configurator"));
  options.addHelpOption();
  const QCommandLineOption lang_pack_option(
      QStringLiteral("lang-pack"),
      QStringLiteral("Start with the language pack FILE (the format of the exported ornek.lng)."),
      QStringLiteral("FILE"));
  options.addOption(lang_pack_option);
  options.process(app);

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
  // Each run starts its part of the day's log, so a log read later shows where
  // one run ends and the next begins, and which data folder it used.
  if (log_problem.empty())
    fiscora::WriteLog("Fiscora Configurator started, data folder " + fiscora::GetDataFolder(),
                      fiscora::ltInfo);

  int result = 0;
  {
    fiscora::TfrmConfigurator window;
    fiscora::TfrmDocumentImage viewer;  // shown when a document has been rendered
    viewer.hide();
    window.SetDocumentViewer(&viewer);
    QObject::connect(&window, &fiscora::TfrmConfigurator::Closed, &app, &QApplication::quit,
                     Qt::QueuedConnection);
    // A translator's pack replaces the built-in one; a damaged one is refused.
    std::string lang_pack_problem;
    if (options.isSet(lang_pack_option)) {
      const std::string path = options.value(lang_pack_option).toStdString();
      fiscora::TLangPackReading reading = fiscora::ReadLangPackFile(path);
      if (reading.Pack.has_value())
        window.UseLangPack(std::move(*reading.Pack));
      else
        lang_pack_problem = fiscora::LangPackRefusedMessage(path, reading);
    }
    window.show();
    if (!lang_pack_problem.empty()) {
      QMetaObject::invokeMethod(
          &window,
          [&window, lang_pack_problem] {
            fiscora::TQtMessageService(&window).ShowMessage(lang_pack_problem);
          },
          Qt::QueuedConnection);
    }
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
