// What the program's own accessible interfaces tell a screen reader: combo
// boxes by their captions, expanders as expandable, windows as windows, cards
// as groups, and value labels with their captions.

#include "widgets/accessibility.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "lang/translate.h"
#include "support/accessibility.h"
#include "widgets/expander.h"
#include "widgets/ui_text.h"
#include "widgets/value_label.h"

namespace fiscora {

// A window of the program's own.
class TTestWindow : public QWidget {
  Q_OBJECT
};

namespace {

using testing::Accessible;
using testing::AccessibleName;
using testing::AccessibleRole;
using testing::AccessibleState;
using testing::AccessibleValue;

class AccessibilityTest : public ::testing::Test {
 protected:
  void SetUp() override { ui::InstallAccessibleInterfaces(); }
  void TearDown() override {
    RemoveLanguagePairs();
    AnnounceLanguageChange();
  }
};

TEST_F(AccessibilityTest, AComboBoxIsNamedByItsCaptionAndItsChoiceIsItsValueAndText) {
  QWidget window;
  auto* combo = new QComboBox(&window);
  combo->addItems({"Покупка", "Продажа"});
  combo->setCurrentIndex(1);
  EXPECT_EQ(AccessibleName(combo), "Продажа");  // no caption given: its choice, as Qt says it
  combo->setAccessibleName("Тип операции:");
  EXPECT_EQ(AccessibleName(combo), "Тип операции:");
  EXPECT_EQ(AccessibleValue(combo), "Продажа");
  EXPECT_EQ(testing::AccessibleText(combo), "Продажа");  // what a screen reader reads as shown
  EXPECT_EQ(AccessibleRole(combo), QAccessible::ComboBox);
  EXPECT_TRUE(AccessibleState(combo).expandable);
  EXPECT_TRUE(AccessibleState(combo).collapsed);
  combo->setCurrentIndex(0);
  EXPECT_EQ(AccessibleValue(combo), "Покупка");
  QAccessibleTextInterface* text = Accessible(combo)->textInterface();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->characterCount(), 7);
  EXPECT_EQ(text->text(2, 4), "ку");
  EXPECT_EQ(text->text(5, 100), "ка");

  // One that can be typed into tells its text through its edit.
  auto* editable = new QComboBox(&window);
  editable->setEditable(true);
  editable->setAccessibleName("Принтер");
  editable->lineEdit()->setText("192.168.1.50");
  EXPECT_EQ(AccessibleName(editable), "Принтер");
  EXPECT_EQ(AccessibleValue(editable), "192.168.1.50");
  ASSERT_EQ(Accessible(editable)->childCount(), 2);
  EXPECT_EQ(Accessible(editable)->child(1)->object(), editable->lineEdit());
  EXPECT_EQ(Accessible(editable)->textInterface(), nullptr);
}

TEST_F(AccessibilityTest, AnExpanderIsAnExpandableButtonThatOpensByItsAction) {
  QWidget window;
  auto* expander = new TExpander("expTest", &window);
  expander->SetText("Нужен ЗНМ для новой кассы?");
  QToolButton* header = expander->Header();
  EXPECT_EQ(AccessibleRole(header), QAccessible::Button);  // not a check box
  EXPECT_EQ(AccessibleName(header), "Нужен ЗНМ для новой кассы?");
  QAccessible::State state = AccessibleState(header);
  EXPECT_TRUE(state.expandable);
  EXPECT_TRUE(state.collapsed);
  EXPECT_FALSE(state.expanded);
  EXPECT_FALSE(state.checkable);

  Accessible(header)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(expander->IsExpanded());
  state = AccessibleState(header);
  EXPECT_TRUE(state.expanded);
  EXPECT_FALSE(state.collapsed);
  EXPECT_FALSE(state.checked);

  expander->setEnabled(false);  // a disabled expander does not open or close
  Accessible(header)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
  EXPECT_TRUE(expander->IsExpanded());
}

TEST_F(AccessibilityTest, AWindowOfTheProgramIsAWindowAndACardInItAGroup) {
  TTestWindow window;
  auto* card = new QFrame(&window);
  auto* field = new QLineEdit(card);
  field->setAccessibleName("PIN-код кассира:");
  EXPECT_EQ(AccessibleRole(&window), QAccessible::Window);
  // A frame is what a screen reader takes for a window of its own.
  EXPECT_EQ(AccessibleRole(card), QAccessible::Grouping);
  EXPECT_EQ(Accessible(field)->parent()->object(), card);
}

TEST_F(AccessibilityTest, AValueLabelIsNamedByItsCaptionAndItsValueInTheAppliedLanguage) {
  EXPECT_EQ(TValueLabel::NameFor("Итого:", "400.99"), "Итого: 400.99");
  EXPECT_EQ(TValueLabel::NameFor("Результат сканирования", "[128]: 4600439931256"),
            "Результат сканирования: [128]: 4600439931256");
  EXPECT_EQ(TValueLabel::NameFor("Сдача:", ""), "Сдача:");

  QWidget window;
  auto* total = new TValueLabel(&window);
  total->SetCaption("Итого:");
  EXPECT_EQ(AccessibleName(total), "Итого:");
  total->SetValue("400.99");
  EXPECT_EQ(AccessibleName(total), "Итого: 400.99");
  EXPECT_EQ(total->text(), "400.99");  // the caption stands beside it

  auto* shift = new TValueLabel(&window, TValueLabel::TCaptionPlace::InText);
  shift->SetCaption("Смена");
  EXPECT_EQ(AccessibleName(shift), "Смена");  // empty, not the name of what holds it
  shift->SetValue("Смена № 5");
  EXPECT_EQ(AccessibleName(shift), "Смена № 5");

  ApplyLanguagePairs({{"Итого:", "Барлығы:"}});
  AnnounceLanguageChange();
  EXPECT_EQ(AccessibleName(total), "Барлығы: 400.99");
}

}  // namespace
}  // namespace fiscora

#include "accessibility_test.moc"
