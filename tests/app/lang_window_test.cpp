// The language choice and the translators' export of the main window.

#include <QComboBox>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "admin/reports_page.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "log/log_writer.h"
#include "support/test_folder.h"
#include "window_fixture.h"

namespace fiscora::testing {
namespace {

// Adds helpers for the language tests to WindowTest. TearDown resets the language pairs and the
// data folder, which are global, so later tests start in Russian with the default folder.
class LangWindow : public WindowTest {
 protected:
  void TearDown() override {
    WindowTest::TearDown();
    RemoveLanguagePairs();
    SetDataFolderForTesting("");
    // folder is set only by the export tests; the others leave it empty.
    if (!folder.empty()) std::filesystem::remove_all(folder);
  }
  void ChooseLanguage(const char* name) {
    QComboBox* cbLang = Find<QComboBox>("cbLang");
    // findText returns -1 for a name that is not listed, and setCurrentIndex(-1) clears the choice
    // instead of failing here.
    cbLang->setCurrentIndex(cbLang->findText(QString::fromLatin1(name)));
  }
  QStringList MenuRows() {
    QStringList rows;
    auto* list = Find<QListWidget>("lbMainMenu");
    for (int i = 0; i < list->count(); ++i) rows << list->item(i)->text();
    return rows;
  }
  QStringList ReportTypes() {
    QStringList items;
    QComboBox* combo = window->tabReports()->cbReportType();
    for (int i = 0; i < combo->count(); ++i) items << combo->itemText(i);
    return items;
  }
  std::filesystem::path folder;
};

TEST_F(LangWindow, KazakhReachesEveryShownTextAndRussianBringsThemBack) {
  // Row 2 is chosen before the language changes, so 324 and 331 prove that retranslating the items
  // keeps the selection.
  window->tabReports()->cbReportType()->setCurrentIndex(2);
  ChooseLanguage("KZ");
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Қосылуды тексеру");
  EXPECT_EQ(Find<QLabel>("lblLang")->text(), "Тіл:");
  EXPECT_EQ(HeaderText(), "Касса ядросының баптаулары");
  // The page title "Кассы" has no pair and stays Russian.
  EXPECT_EQ(MenuRows(),
            QStringList({"Касса ядросының баптаулары", "Кассы", "Кассирлер", "Чекті ресімдеу",
                         "Есептер", "Шақырулар журналы", "Конфигуратор жабу "}));
  // The report types are combo items, not widget texts, so they have to be retranslated on their
  // own.
  EXPECT_EQ(ReportTypes(),
            QStringList({"Z-есеп", "Х-есеп", "Секциялар боынша", "Кассирлер бойынша"}));
  EXPECT_EQ(window->tabReports()->cbReportType()->currentIndex(), 2);

  ChooseLanguage("RU");
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Проверить соединение");
  EXPECT_EQ(Find<QLabel>("lblLang")->text(), "Язык:");
  EXPECT_EQ(MenuRows().back(), "Закрыть конфигуратор");
  EXPECT_EQ(ReportTypes(), QStringList({"Z-отчёт", "X-отчёт", "По секциям", "По кассирам"}));
  EXPECT_EQ(window->tabReports()->cbReportType()->currentIndex(), 2);
}

// Every text follows the choice, the one the program keeps in English and Qt's
// own buttons and dialogs included.
TEST_F(LangWindow, TheSavedMessageAndQtsOwnTextsFollowTheChoice) {
  // A button box that belongs to no page, so its text depends only on Qt's own translation of
  // standard buttons.
  QDialogButtonBox buttons(QDialogButtonBox::Cancel);
  const auto cancel = [&] {
    // Lets the language change event reach the box before its text is read.
    QCoreApplication::processEvents();
    // Drops the '&' that marks the shortcut letter, so the plain word is compared.
    return buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&');
  };
  EXPECT_EQ(Find<QComboBox>("cbLang")->currentText(), "RU");
  EXPECT_EQ(window->ShownLanguage(), "RU");
  EXPECT_EQ(TranslateText("Saved successfully."), "Успешно сохранено.");
  EXPECT_EQ(cancel(), "Отмена");
  ChooseLanguage("KZ");
  EXPECT_EQ(TranslateText("Saved successfully."), "Сәтті сақталды.");
  EXPECT_NE(cancel(), "Cancel");  // Kazakh where Qt has it, Russian otherwise
  ChooseLanguage("RU");
  EXPECT_EQ(TranslateText("Saved successfully."), "Успешно сохранено.");
  EXPECT_EQ(cancel(), "Отмена");
}

TEST_F(LangWindow, TheExportRightAfterStartHoldsBothLanguagesAndSaysWhereItIs) {
  folder = test::FreshTestFolder("lang_window");
  // The export goes to folder/Ornek/ornek.lng, the path checked at 359.
  SetDataFolderForTesting((folder / "Ornek").string());
  Find<QToolButton>("btnShareLangFile")->click();

  const std::filesystem::path file = folder / "Ornek" / "ornek.lng";
  // Exactly one message, which gives the path of the written file.
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "ShareFile: \r\n" + file.string());
  EXPECT_EQ(window->LangPackFilePath(), file.string());

  const TLangPackReading reading = ReadLangPackFile(file.string());
  ASSERT_TRUE(reading.Pack.has_value()) << reading.Problem;
  ASSERT_EQ(reading.Pack->Languages.size(), 2u);
  EXPECT_EQ(reading.Pack->Languages[0].Name, "RU");
  EXPECT_EQ(reading.Pack->Languages[1].Name, "KZ");
  // Maps each source text to its Kazakh form.
  const TLanguagePairs kz = PairsOf(reading.Pack->Languages[1]);
  // Every stored source line has exactly one Kazakh pair in the export.
  for (const std::string& source : StoredLangPack().SourceLines)
    EXPECT_EQ(kz.count(source), 1u) << source;
  // The texts the window has shown since its creation, the ones with no
  // Kazakh form mapped to themselves.
  for (const char* shown : {"Fiscora: Конфигуратор", "Кассы", "Меню"})
    EXPECT_EQ(kz.count(shown), 1u) << shown;
  // A shown text that has no Kazakh form is exported as mapped to itself.
  EXPECT_EQ(kz.at("Кассы"), "Кассы");
  EXPECT_EQ(kz.at("Проверить соединение"), "Қосылуды тексеру");
  // The screen did not change.
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Проверить соединение");
}

TEST_F(LangWindow, AnExportThatCannotBeWrittenSaysSoAndSharesNothing) {
  folder = test::FreshTestFolder("lang_window");
  // A regular file named "file" means folder/file/ornek.lng cannot be created, because its parent
  // is not a directory.
  std::ofstream(folder / "file") << "x";
  const std::string path = (folder / "file" / "ornek.lng").string();
  // The save reports failure and shows only the error message, with no share message after it.
  EXPECT_FALSE(window->SaveLangPack(path));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text.rfind("Не удалось сохранить языковой пакет в файл " + path, 0),
            0u)
      << messages.shown[0].text;
}

TEST_F(LangWindow, ATranslatorsPackShowsAtOnceInTheCurrentLanguage) {
  ChooseLanguage("KZ");
  TLangPack pack = BuiltInLangPack();
  // The new pair gives a Kazakh form that differs from the built-in one, so the check at 399
  // proves the pack is applied in the current language without choosing it again.
  pack.Languages[1].PairLines.insert(pack.Languages[1].PairLines.begin(),
                                     "Проверить соединение=Байланысты тексеру");
  window->UseLangPack(pack);
  EXPECT_EQ(Find<QPushButton>("btnCheckConnectionToFiscora")->text(), "Байланысты тексеру");
}

}  // namespace
}  // namespace fiscora::testing
