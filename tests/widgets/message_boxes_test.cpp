/*
 * Tests the program's message boxes and the Qt message service that opens them. They check that
 * Qt's button texts follow the chosen language and that a confirmation gives exactly one answer.
 * They also check that a failing follow-up ends in another box, that boxes fit a narrow window,
 * and that long texts are cut to a bounded length with a count of what was left out, both on
 * screen and in the log. Each open box is reached as QApplication's active modal widget. Where a
 * call blocks while its box runs, a timer queued before the call polls every 20 ms to read the box
 * and close it.
 */
#include "widgets/message_boxes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QtTest/QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lang/lang_pack.h"
#include "lang/stored_pack.h"
#include "lang/translate.h"
#include "log/log_writer.h"
#include "widgets/appearance.h"
#include "widgets/ui_text.h"

namespace fiscora {
namespace {

// The modal box currently open, if any.
TMessageBox* OpenBox() {
  // qobject_cast gives null both when no modal widget is open and when it is not a TMessageBox, so
  // callers wait on this with qWaitFor.
  return qobject_cast<TMessageBox*>(QApplication::activeModalWidget());
}

// Qt's own buttons and dialogs speak the chosen language: Russian for "RU",
// Kazakh for "KZ" where Qt has it and Russian where it does not.
TEST(QtTexts, FollowTheChosenLanguage) {
  QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  const auto cancel = [&] {
    QCoreApplication::processEvents();  // the language change reaches the buttons
    // Qt marks shortcut letters in button texts with '&', which is removed so the comparison is
    // against the plain word.
    return buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&').toStdString();
  };
  // The test starts from English, with no Qt translation loaded.
  ASSERT_EQ(cancel(), "Cancel");
  EXPECT_EQ(UseQtTranslations("RU"), "ru");
  EXPECT_EQ(cancel(), "Отмена");
  // Kazakh is looked for in Qt's own translations folder; without qtbase_kk.qm, UseQtTranslations
  // falls back to Russian and returns "ru".
  const bool kazakh = QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) +
                                    QStringLiteral("/qtbase_kk.qm"));
  EXPECT_EQ(UseQtTranslations("KZ"), kazakh ? "kk" : "ru");
  if (!kazakh) {
    EXPECT_EQ(cancel(), "Отмена");
  }
  // With either translation, the text is no longer English.
  EXPECT_NE(cancel(), "Cancel");
  // For "en" it returns an empty string, and the English texts come back.
  EXPECT_EQ(UseQtTranslations("en"), "");
  EXPECT_EQ(cancel(), "Cancel");
}

TEST(QtMessageService, AFailingFollowUpOfAnInformationDialogEndsInAMessage) {
  QWidget parent;
  TQtMessageService messages(&parent);
  bool follow_up_ran = false;
  // The follow-up throws, so the test can see what the service does with the failure.
  messages.ShowInformation("Касса удалена.", [&] {
    follow_up_ran = true;
    throw std::runtime_error("the list could not be read");
  });
  TMessageBox* info = nullptr;
  // ShowInformation returns before its box is up; qWaitFor runs the event loop for up to 5 seconds
  // until a TMessageBox is the active modal widget.
  ASSERT_TRUE(QTest::qWaitFor([&] { return (info = OpenBox()) != nullptr; }, 5000));
  EXPECT_EQ(info->Text(), QStringLiteral("Касса удалена."));

  // Closing the dialog runs the follow-up; its failure opens a modal box, which the
  // timer reads and closes.
  QString shown;
  // The error box is modal, so accept() does not return until that box is closed; the timer queued
  // beforehand must find it and close it from the event loop.
  QTimer::singleShot(0, [&] {
    std::function<void()> poll = [&] {
      TMessageBox* box = OpenBox();
      // At first the information box may still be the active one; only a different box is the
      // error.
      if (box != nullptr && box != info) {
        shown = box->Text();
        box->accept();
      } else {
        // The box is not up yet, so the timer tries again in 20 ms.
        QTimer::singleShot(20, poll);
      }
    };
    poll();
  });
  info->accept();
  EXPECT_TRUE(follow_up_ran);
  EXPECT_TRUE(shown.contains(QStringLiteral("the list could not be read"))) << shown.toStdString();
}

TEST(QtMessageService, AConfirmationAnswersYesOnlyForYes) {
  QWidget parent;
  TQtMessageService messages(&parent);
  // Each case pairs a way of closing the box with the answer it must give.
  struct Case {
    const char* how;
    std::function<void(TMessageBox*)> close;
    bool yes;
  };
  const Case cases[] = {
      {"Yes", [](TMessageBox* box) { box->findChild<QPushButton*>("Yes")->click(); }, true},
      {"No", [](TMessageBox* box) { box->findChild<QPushButton*>("No")->click(); }, false},
      {"Enter takes the default", [](TMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); },
       true},
      {"Escape", [](TMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    int answers = 0;
    // The answer starts opposite to the expected one, so a callback that never runs fails the
    // check.
    bool answer = !c.yes;
    // The "\r\n" breaks appear as "\n" in the box text, as checked just below.
    messages.ShowConfirmation("Удалить позицию?\r\n\r\nPepsi 1 л", [&](bool yes) {
      ++answers;
      answer = yes;
    });
    TMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = OpenBox()) != nullptr; }, 5000));
    EXPECT_EQ(box->Text(), QStringLiteral("Удалить позицию?\n\nPepsi 1 л"));
    EXPECT_EQ(answers, 0);  // asynchronous: nothing is answered while it is open
    auto* yes = box->findChild<QPushButton*>("Yes");
    ASSERT_NE(yes, nullptr);
    // Yes is the default button, which the Enter case relies on to answer yes.
    EXPECT_TRUE(yes->isDefault());
    EXPECT_EQ(yes->text(), QStringLiteral("Да"));
    EXPECT_EQ(box->findChild<QPushButton*>("No")->text(), QStringLiteral("Нет"));
    c.close(box);
    // The answer comes from the event loop after the box closes, so the test waits for it; exactly
    // one answer must arrive.
    ASSERT_TRUE(QTest::qWaitFor([&] { return answers >= 1; }, 5000));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(answer, c.yes);
  }
}

TEST(QtMessageService, BoxesStayWithinTheWindowTheyBelongTo) {
  ui::ApplyAppearance(*qApp);
  QWidget window;
  // At 330 by 657, the window is narrower than the long connection error on one line.
  window.resize(330, 657);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  TQtMessageService messages(&window);
  const std::string text =
      "Ошибка соединения\r\nFailed to connect to 192.168.100.200 port 18931 after 3 ms: "
      "Couldn't connect to server";

  // The modal box: read and closed by a timer while it runs.
  int message_width = 0;
  // ShowMessage runs its box modally and returns only once the box is closed, so this timer
  // records the box's width and closes it.
  QTimer::singleShot(0, [&] {
    std::function<void()> poll = [&] {
      if (QWidget* box = QApplication::activeModalWidget()) {
        message_width = box->width();
        box->close();
      } else {
        QTimer::singleShot(20, poll);
      }
    };
    poll();
  });
  messages.ShowMessage(text);
  EXPECT_GT(message_width, 0);
  // Every box must leave at least 20 pixels of the window's width free.
  EXPECT_LE(message_width, window.width() - 20);

  // With an empty follow-up, ShowInformation returns at once, so its box is awaited instead of
  // polled.
  messages.ShowInformation(text, {});
  QWidget* info = nullptr;
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return (info = QApplication::activeModalWidget()) != nullptr; }, 5000));
  EXPECT_LE(info->width(), window.width() - 20);
  info->close();
}

TEST(MessageBox, ALongTransportMessageWrapsWithinTheWindow) {
  ui::ApplyAppearance(*qApp);
  QWidget window;
  window.resize(330, 657);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  // The three texts are a long error with spaces, one with a single word of over 150 characters,
  // and a short one.
  const QString texts[] = {
      "Ошибка соединения\nFailed to connect to 192.168.100.200 port 18931 after 3 ms: "
      "Couldn't connect to server",
      // One word longer than a line breaks where it must.
      "Ошибка соединения\nhttps://kkm.example.invalid:8443/" + QString(120, QLatin1Char('x')),
      "Соединение установлено",
  };
  for (const QString& text : texts) {
    for (auto kind : {TMessageBox::TKind::Message, TMessageBox::TKind::Information,
                      TMessageBox::TKind::Question}) {
      TMessageBox box(kind, text, &window);
      box.show();
      ASSERT_TRUE(QTest::qWaitForWindowExposed(&box, 5000));
      SCOPED_TRACE(text.left(40).toStdString());
      EXPECT_LE(box.width(), window.width() - 20);
      auto* shown = box.findChild<TWrappedText*>("MessageText");
      ASSERT_NE(shown, nullptr);
      // All of the text fits the height it was given, and the box holds it and OK.
      EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
      EXPECT_TRUE(box.rect().contains(shown->geometry()));
      const auto buttons = box.findChildren<QPushButton*>();
      ASSERT_FALSE(buttons.isEmpty());
      // Both corners of each button, mapped into the box, must lie inside it, so no button is cut
      // off at an edge.
      for (QPushButton* button : buttons)
        EXPECT_TRUE(box.rect().contains(button->mapTo(&box, button->rect().topLeft())) &&
                    box.rect().contains(button->mapTo(&box, button->rect().bottomRight())));
      // The accessible name carries the whole text as given, not only what fits on screen.
      EXPECT_EQ(shown->accessibleName(), text);
    }
  }
}

TEST(MessageBox, ShowsABoundedPartOfALongTextAndHowMuchIsLeftOut) {
  // A megabyte of one-byte characters, and 5000 Cyrillic letters of two UTF-8 bytes each.
  const std::string megabyte(1024 * 1024, 'x');
  std::string cyrillic;
  // The Cyrillic case fixes the limit: 5000 letters with 1000 left out means kMaxShownMessageChars
  // is 4000, shown as 8000 bytes.
  for (int i = 0; i < 5000; ++i) cyrillic += "я";
  const struct {
    const char* what;
    std::string text;
    std::string shown;
  } cases[] = {
      {"short", "Ошибка соединения\r\nкасса занята", "Ошибка соединения\r\nкасса занята"},
      {"exactly the limit", std::string(kMaxShownMessageChars, 'x'),
       std::string(kMaxShownMessageChars, 'x')},
      {"one past the limit", std::string(kMaxShownMessageChars + 1, 'x'),
       std::string(kMaxShownMessageChars, 'x') + "\r\n… (не показано символов: 1)"},
      {"a megabyte without spaces", megabyte,
       std::string(kMaxShownMessageChars, 'x') + "\r\n… (не показано символов: " +
           std::to_string(megabyte.size() - kMaxShownMessageChars) + ")"},
      // Characters are counted, not bytes, and none is cut.
      {"Cyrillic", cyrillic,
       cyrillic.substr(0, 2 * kMaxShownMessageChars) + "\r\n… (не показано символов: 1000)"},
      // A line break at the cut is left out whole.
      {"a line break at the cut", std::string(kMaxShownMessageChars - 1, 'x') + "\r\nyz",
       std::string(kMaxShownMessageChars - 1, 'x') + "\r\n… (не показано символов: 4)"},
  };
  // In the line-break case, kMaxShownMessageChars - 1 'x' are followed by "\r\nyz". The "\r\n"
  // counts as two characters, and neither half is kept, so 4 are reported as left out.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ShownMessageText(c.text), c.shown);
  }
  // The mark follows the chosen language.
  TLangHolder lang(BuiltInLangPack());
  // The mark's wording comes from the Kazakh texts of the built-in language pack.
  lang.ApplyLanguage("KZ");
  // The second argument sets the limit, here 1 character: "абв" keeps "а", and 2 are left out.
  EXPECT_EQ(ShownMessageText("абв", 1), "а\r\n… (көрсетілмеген таңбалар: 2)");
  // Later tests expect the untranslated texts again.
  RemoveLanguagePairs();
}

TEST(QtMessageService, ATextOfMegabytesShowsInABoxThatFitsTheWindowScrollsAndClosesWithEnter) {
  ui::ApplyAppearance(*qApp);
  QWidget window;
  window.resize(330, 657);
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 5000));
  // The log is named after the process id in the temporary folder, so concurrent runs do not share
  // it.
  const std::filesystem::path log = std::filesystem::temp_directory_path() /
                                    ("fiscora_message_log_" + std::to_string(::getpid()));
  // Until UseDailyDefaultLogFile below, log entries go to this file.
  SetDefaultLogFile(log.string());
  TQtMessageService messages(&window);
  // A refusal whose reason is 5 MB without a space.
  const std::string reason(5 * 1024 * 1024, 'R');
  const std::string text = "Ошибка [403] Forbidden\r\n" + reason;
  // The same box is shown twice: closed by Enter, then by clicking OK.
  for (const bool by_enter : {true, false}) {
    SCOPED_TRACE(by_enter ? "Enter" : "OK");
    int closed = 0;
    messages.ShowInformation(text, [&] { ++closed; });
    TMessageBox* box = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (box = OpenBox()) != nullptr; }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(box, 5000));

    // The beginning of the text and how much is left out.
    EXPECT_EQ(box->Text().toStdString(), [&] {
      std::string shown = ShownMessageText(text);
      // The box shows ShownMessageText with its first and last "\r\n" turned into "\n": the one
      // after the heading and the one before the left-out mark.
      return shown.replace(shown.find("\r\n"), 2, "\n").replace(shown.rfind("\r\n"), 2, "\n");
    }());
    // text.size() counts bytes. The six letters of "Ошибка" take 12 bytes, so subtracting 12 / 2 =
    // 6 gives the number of characters, all others being one byte.
    const std::size_t characters = text.size() - std::string("Ошибка").size() / 2;
    EXPECT_TRUE(box->Text().endsWith(QString::fromStdString(
        "(не показано символов: " + std::to_string(characters - kMaxShownMessageChars) + ")")));
    // Within the window, OK included, and it scrolls to the end of what it shows.
    EXPECT_LE(box->width(), window.width() - 20);
    EXPECT_LE(box->height(), window.height() - 20);
    auto* scroll = box->findChild<QScrollArea*>("MessageScroll");
    ASSERT_NE(scroll, nullptr);
    auto* shown = box->findChild<TWrappedText*>("MessageText");
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    QScrollBar* bar = scroll->verticalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    // The scroll range is the text's height less the visible height, so the last line can be
    // reached.
    EXPECT_EQ(bar->maximum(), shown->height() - scroll->viewport()->height());
    // By keyboard: Tab reaches the text, Page Down scrolls it.
    EXPECT_EQ(scroll->focusPolicy(), Qt::StrongFocus);
    scroll->setFocus();
    QTest::keyClick(scroll, Qt::Key_PageDown);
    // One Page Down moves by exactly one page step.
    EXPECT_EQ(bar->value(), bar->pageStep());
    // At most 100 presses, so a scroll area that never reaches its end fails rather than hangs.
    for (int page = 0; page < 100 && bar->value() < bar->maximum(); ++page)
      QTest::keyClick(scroll, Qt::Key_PageDown);
    EXPECT_EQ(bar->value(), bar->maximum());
    auto* ok = box->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_TRUE(box->rect().contains(QRect(ok->mapTo(box, QPoint(0, 0)), ok->size())));

    // Enter goes to whichever widget has focus, here the scroll area, and must still close the
    // box.
    if (by_enter)
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    else
      ok->click();
    // The follow-up must run exactly once for each close.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed >= 1; }, 5000));
    EXPECT_EQ(closed, 1);
  }
  // The log keeps a bounded copy, saying how much it left out.
  std::ifstream in(log, std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Logging returns to the daily file before this one is removed.
  UseDailyDefaultLogFile();
  std::filesystem::remove(log);
  // "]:" ends the entry's prefix, and the entry continues with "Message box: " and the start of
  // the text.
  const std::string entry = "]: Message box: Ошибка [403] Forbidden\r\nRRRR";
  ASSERT_NE(logged.find(entry), std::string::npos);
  // Two entries, one per pass, each near kMaxLogEntryBytes plus room for the prefix and the mark.
  EXPECT_LT(logged.size(), 2 * (kMaxLogEntryBytes + 200));
  // The entry is "Message box: " plus the whole text, and every byte past kMaxLogEntryBytes is
  // counted as not logged.
  const std::string left_out =
      std::to_string(std::string("Message box: ").size() + text.size() - kMaxLogEntryBytes);
  EXPECT_NE(logged.find("R [... " + left_out + " more bytes not logged]\r\n"), std::string::npos);
}

}  // namespace
}  // namespace fiscora
