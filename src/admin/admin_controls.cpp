/*
 * Builds the small widgets the administration pages share, and keeps the rules for list selection
 * that they rely on. Each factory creates a Qt widget parented to the given widget, so Qt's parent
 * ownership frees it. Each also sets an object name the style sheet can match, plus properties
 * such as "caption", "state" or "iconOnly". The selection helpers work with a search list that
 * hides rows: SelectedRow ignores hidden rows, DropHiddenSelection clears a selection the search
 * hid, and RevealRow clears the search so a wanted row shows.
 */
#include "admin/admin_controls.h"

#include <QBoxLayout>
#include <QEvent>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/search_list.h"

namespace fiscora::admin_controls {

namespace {

// Height of one row in a sums list. SumsList sizes the list for four such rows, so FillSums must
// give each item this same height.
constexpr int kSumRowHeight = 24;

// Event filter, parented to the control it watches, that keeps wheel events away from that control
// until it has focus.
class TWheelPassFilter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    // Non-wheel events, non-widgets and a focused control pass through untouched. Otherwise
    // returning true stops the control from handling the wheel, while the ignored event is still
    // passed on to the parent.
    if (event->type() != QEvent::Wheel || widget == nullptr || widget->hasFocus()) return false;
    event->ignore();  // an ignored wheel event goes on to the scroll box
    return true;
  }
};

}  // namespace

// No text is set: the 28-pixel icon is all that shows, and the button's name comes later from
// NameIconButton.
QPushButton* ListButton(const char* name, const QIcon& icon, QWidget* parent) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(icon);
  button->setIconSize(QSize(28, 28));
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// A fixed 36x36 square around a 24-pixel icon. The "iconOnly" property lets the style sheet pick
// out these buttons.
QToolButton* FieldButton(const char* name, const QIcon& icon, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setProperty("iconOnly", true);
  button->setIcon(icon);
  button->setIconSize(QSize(24, 24));
  button->setFixedSize(36, 36);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

// Tooltip and accessible name get the same text, so a screen reader announces what hovering shows.
// RetranslateUi calls this again for each language.
void NameIconButton(QAbstractButton* button, const QString& name) {
  button->setToolTip(name);
  button->setAccessibleName(name);
}

QGroupBox* Group(const char* name, QWidget* parent) {
  auto* group = new QGroupBox(parent);
  group->setObjectName(QString::fromLatin1(name));
  return group;
}

// Margins are zeroed so that only the box's own style spaces the controls.
QVBoxLayout* Column(QWidget* box) {
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(4);
  return column;
}

// The caption is parented to the field's parent, so the field must already have one. The buddy
// link sends the caption's focus to the field, and the text is set later by SetCaption.
QLabel* AddCaptioned(QBoxLayout* layout, const char* caption_name, QWidget* field) {
  auto* caption = new QLabel(field->parentWidget());
  caption->setObjectName(QString::fromLatin1(caption_name));
  caption->setProperty("caption", true);
  caption->setBuddy(field);
  caption->setWordWrap(true);
  layout->addWidget(caption);
  layout->addWidget(field);
  return caption;
}

// Keeps the visible caption and the field's accessible name in step. Run again at every
// retranslation.
void SetCaption(QLabel* caption, QWidget* field, const QString& text) {
  caption->setText(text);
  field->setAccessibleName(text);
}

// With StrongFocus the control takes focus by click or Tab, not by the wheel, so the filter keeps
// passing the wheel on until the user has clicked into it.
void LetWheelScrollPast(QWidget* control) {
  control->setFocusPolicy(Qt::StrongFocus);
  control->installEventFilter(new TWheelPassFilter(control));
}

QLineEdit* ReadOnlyEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setReadOnly(true);
  return edit;
}

QLineEdit* NamedEdit(const char* name, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

QLabel* StateLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  label->setProperty("state", true);
  return label;
}

QListWidget* SumsList(const char* name, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setObjectName(QString::fromLatin1(name));
  list->setSelectionMode(QAbstractItemView::NoSelection);
  list->setFocusPolicy(Qt::NoFocus);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setUniformItemSizes(true);
  // Four rows plus the frame on both sides plus 2 spare pixels. With a 1-pixel frame that is 4*24
  // + 2 + 2 = 100.
  list->setFixedHeight(4 * kSumRowHeight + 2 * list->frameWidth() + 2);
  return list;
}

void FillSums(QListWidget* list, const std::vector<std::string>& rows) {
  list->clear();
  for (const std::string& row : rows) {
    auto* item = new QListWidgetItem(QString::fromStdString(row), list);
    item->setSizeHint(QSize(0, kSumRowHeight));
    // Rows are enabled but not selectable, matching NoSelection. Each gets the row height SumsList
    // sized the list for.
    item->setFlags(Qt::ItemIsEnabled);
  }
}

// Asks the style how wide a line edit must be to hold the current text, and makes that the minimum
// width, so the layout cannot shrink the field below its text.
void FitToText(QLineEdit* edit) {
  edit->ensurePolished();  // the style sheet's font and padding
  QStyleOptionFrame option;
  option.initFrom(edit);
  // The frame width goes into the option the style uses to add the frame around the text size.
  option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
  const QMargins margins = edit->textMargins();
  // The edit keeps 2 pixels each side of its text, and the cursor a pixel.
  const QSize text(
      edit->fontMetrics().horizontalAdvance(edit->text()) + margins.left() + margins.right() + 5,
      edit->fontMetrics().height());
  // sizeFromContents adds the style's frame and padding to the text size. Only the width is
  // applied; the height stays the layout's.
  edit->setMinimumWidth(
      edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, edit).width());
}

// Moving the cursor to 0 scrolls a text longer than the field back to its start, where setText
// would leave the cursor at the end.
void SetField(QLineEdit* edit, const std::string& text) {
  edit->setText(QString::fromStdString(text));
  edit->setCursorPosition(0);
}

// currentItem alone is not enough: a current row that is unselected, or hidden by the search,
// counts as no selection.
QListWidgetItem* SelectedRow(const QListWidget* list) {
  QListWidgetItem* item = list->currentItem();
  return item != nullptr && item->isSelected() && !item->isHidden() ? item : nullptr;
}

void ClearRowSelection(QListWidget* list) {
  list->clearSelection();
  // The current item is cleared as well, because SelectedRow starts from currentItem.
  list->setCurrentItem(nullptr);
}

void DropHiddenSelection(QListWidget* list) {
  const QListWidgetItem* item = list->currentItem();
  // Only the current row is checked, so call this after the search has applied its filter.
  if (item != nullptr && item->isHidden()) ClearRowSelection(list);
}

void RevealRow(TSearchList* search, const QListWidgetItem* row) {
  // A visible row leaves the user's search text as it is; only a hidden one clears the box.
  if (row != nullptr && row->isHidden()) search->SearchBox()->clear();
}

}  // namespace fiscora::admin_controls
