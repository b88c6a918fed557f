/*
 * Keeps a QListWidget and, beside it, one delete button per row in `buttons_`, always in row
 * order, so that a row index picks out both the item and its button. The buttons are children of
 * the list's parent and are moved over their rows rather than put inside them. AddRow, RemoveRow
 * and Clear change both sides together and then call Fit. Fit sets the list's height and re-places
 * the buttons. ChainTabOrder and FollowCurrentRow then rebuild the keyboard path. The event filter
 * re-places the buttons when geometry changes, copies the list's Show and Hide onto them, and
 * turns Delete into a call of `on_delete_` with the matching button.
 */
#include "ticket/position_list.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>

#include "ticket/ticket_widgets.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

const char* const kDeleteItemName = "Удалить позицию";

}  // namespace

TPositionList::TPositionList(QListWidget* list, std::function<void(QAbstractButton*)> on_delete)
    : QObject(list), list_(list), on_delete_(std::move(on_delete)) {
  // PlaceButtons puts row n's button at n * kRowHeight from the viewport's top, which matches the
  // rows only while the list is never scrolled.
  list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  // The list filter sees key presses, Show, Hide, Move and Resize. The viewport filter catches
  // viewport resizes that move the buttons' x.
  list_->installEventFilter(this);
  list_->viewport()->installEventFilter(this);
  connect(list_, &QListWidget::currentRowChanged, this, [this] { FollowCurrentRow(); });
  Fit();
}

void TPositionList::AddRow(std::uint64_t id, const QString& text, const QString& detail) {
  auto* item = new QListWidgetItem(list_);
  // IdAt reads the id back from UserRole, and RetranslateUi reads the row text back from
  // AccessibleTextRole.
  item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(id));
  item->setData(Qt::AccessibleTextRole, text);
  item->setData(Qt::AccessibleDescriptionRole, detail);
  item->setSizeHint(QSize(0, kRowHeight));

  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("ItemRow"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(8, 0, kRowHeight, 0);  // the delete button lies over the right end
  line->setSpacing(6);
  auto* shown_text = new TElidedLabel(text, row);
  shown_text->setObjectName(QStringLiteral("ItemRowText"));
  shown_text->setToolTip(text);
  auto* shown_detail = new TAmountLabel(row);
  shown_detail->setText(detail);
  shown_detail->setObjectName(QStringLiteral("ItemRowDetail"));
  line->addWidget(shown_text, 1);
  line->addWidget(shown_detail);
  list_->setItemWidget(item, row);

  // The parent is the list's parent, so the button is a sibling that can be raised above the list.
  auto* remove = new QPushButton(QStringLiteral("X"), list_->parentWidget());
  remove->setObjectName(QStringLiteral("btnDeleteItem"));
  remove->setFixedSize(kRowHeight, kRowHeight);
  remove->setCursor(Qt::PointingHandCursor);
  remove->setAutoDefault(false);
  NameButton(remove, text);
  connect(remove, &QPushButton::clicked, this, [this, remove] {
    if (on_delete_) on_delete_(remove);
  });
  remove->installEventFilter(this);  // Delete on the button asks as its click does
  buttons_.push_back(remove);
  // A row added while the list is hidden gets a hidden button. From then on, the list's Show and
  // Hide events keep it in step.
  remove->setVisible(list_->isVisibleTo(list_->parentWidget()));
  Fit();
  ChainTabOrder();
  FollowCurrentRow();
}

bool TPositionList::RemoveRow(std::uint64_t id, bool keep_focus) {
  for (int row = 0; row < Count(); ++row) {
    if (IdAt(row) != id) continue;
    // The row index found here is also the index into `buttons_`, so it must be used before either
    // side shifts.
    delete list_->takeItem(row);
    // The button may be the one whose click asked: it goes once that click is over.
    QPushButton* button = buttons_[size_t(row)];
    button->hide();
    button->deleteLater();
    buttons_.erase(buttons_.begin() + row);
    Fit();
    ChainTabOrder();
    if (Count() > 0) {
      // For example, with 3 rows, removing row 2 leaves 2 rows and makes row min(2, 1) = 1
      // current.
      list_->setCurrentRow(std::min(row, Count() - 1));
    }
    FollowCurrentRow();
    if (keep_focus) list_->setFocus(Qt::OtherFocusReason);
    return true;
  }
  return false;
}

void TPositionList::Clear() {
  list_->clear();
  // These buttons are deferred in the same way as in RemoveRow, because a click on one of them may
  // have led here.
  for (QPushButton* button : buttons_) {
    button->hide();
    button->deleteLater();
  }
  buttons_.clear();
  Fit();
}

int TPositionList::Count() const {
  return list_->count();
}

std::uint64_t TPositionList::IdAt(int row) const {
  const QListWidgetItem* item = list_->item(row);
  // Returns 0 for a row with no item.
  return item != nullptr ? item->data(Qt::UserRole).toULongLong() : 0;
}

QAbstractButton* TPositionList::DeleteButton(int row) const {
  return row >= 0 && row < int(buttons_.size()) ? buttons_[size_t(row)] : nullptr;
}

int TPositionList::RowOf(const QAbstractButton* button) const {
  const auto found = std::find(buttons_.begin(), buttons_.end(), button);
  return found == buttons_.end() ? -1 : int(found - buttons_.begin());
}

bool TPositionList::Holds(const QWidget* widget) const {
  if (widget == nullptr) return false;
  // isAncestorOf also covers the viewport and each row's text and detail widget.
  if (widget == list_ || list_->isAncestorOf(widget)) return true;
  return std::find(buttons_.begin(), buttons_.end(), widget) != buttons_.end();
}

void TPositionList::SetNextInTabOrder(QWidget* next) {
  next_ = next;
  ChainTabOrder();
}

void TPositionList::RetranslateUi() {
  for (int row = 0; row < Count(); ++row)
    NameButton(buttons_[size_t(row)], list_->item(row)->data(Qt::AccessibleTextRole).toString());
}

void TPositionList::NameButton(QPushButton* button, const QString& row_text) {
  button->setToolTip(UiText(kDeleteItemName));
  button->setAccessibleName(button->toolTip());
  button->setAccessibleDescription(row_text);  // which position it deletes
}

bool TPositionList::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
      static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
    // Delete on a row, or on a row's delete button, asks what that button asks.
    QAbstractButton* button = watched == list_ ? DeleteButton(list_->currentRow())
                                               : qobject_cast<QAbstractButton*>(watched);
    // A button that was already removed from `buttons_` (pending deleteLater) no longer counts,
    // and the key is passed on.
    if (button != nullptr && RowOf(button) >= 0) {
      if (on_delete_) on_delete_(button);
      // The key is consumed so that the list or the button does not act on it as well.
      return true;
    }
  } else if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show ||
             type == QEvent::LayoutRequest) {
    PlaceButtons();
  }
  // On Show, the first branch has already placed the buttons, so they appear in their right
  // positions.
  if (watched == list_ && (type == QEvent::Show || type == QEvent::Hide)) {
    for (QPushButton* button : buttons_) button->setVisible(type == QEvent::Show);
  }
  return QObject::eventFilter(watched, event);
}

void TPositionList::Fit() {
  const int frame = 2 * list_->frameWidth();
  // An empty list still keeps one row of height. For example, 0 rows with a 1px frame gives 1 * 32
  // + 2 = 34.
  list_->setFixedHeight(std::max(1, Count()) * kRowHeight + frame);
  PlaceButtons();
}

void TPositionList::PlaceButtons() {
  QWidget* parent = list_->parentWidget();
  const QWidget* viewport = list_->viewport();
  for (int row = 0; row < int(buttons_.size()); ++row) {
    const QPoint at =
        viewport->mapTo(parent, QPoint(viewport->width() - kRowHeight, row * kRowHeight));
    buttons_[size_t(row)]->move(at);
    // Raised so the sibling list, and anything added after it, does not cover the button.
    buttons_[size_t(row)]->raise();
  }
}

void TPositionList::FollowCurrentRow() {
  const int current = list_->currentRow();
  for (int row = 0; row < int(buttons_.size()); ++row)
    buttons_[size_t(row)]->setFocusPolicy(row == current ? Qt::StrongFocus : Qt::ClickFocus);
}

void TPositionList::ChainTabOrder() {
  QWidget* previous = list_;
  for (QPushButton* button : buttons_) {
    QWidget::setTabOrder(previous, button);
    previous = button;
  }
  // Without `next_`, the chain ends at the last button.
  if (next_ != nullptr) QWidget::setTabOrder(previous, next_);
}

}  // namespace fiscora
