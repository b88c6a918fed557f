#pragma once

// The item list of the ticket page: a row per position, its text on the left,
// its detail on the right and its delete button "X" at the right end.
//
// The delete buttons are not drawn inside the list but laid over the right end
// of their rows from the list's parent, so that a screen reader finds them as
// buttons and the keyboard reaches them: Tab goes from the list to the delete
// button of its current row, then on past the list. Delete on a row asks what
// its button asks. The rows show every position; the page scrolls, not the list.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class QAbstractButton;
class QListWidget;
class QPushButton;
class QWidget;

namespace fiscora {

class TPositionList : public QObject {
 public:
  static constexpr int kRowHeight = 32;  // a row, and its delete button

  // `list` is the page's lbItems; its parent widget holds the delete buttons.
  // `on_delete` runs for a delete button's click and for Delete on a row, with
  // that row's button.
  TPositionList(QListWidget* list, std::function<void(QAbstractButton*)> on_delete);

  // Adds a row for position `id` at the end.
  void AddRow(std::uint64_t id, const QString& text, const QString& detail);
  // Removes the row of `id`; the row after it (or, for the last, the one before
  // it) becomes current and selected, and with `keep_focus` the list takes the
  // focus. False when there is no such row.
  bool RemoveRow(std::uint64_t id, bool keep_focus);
  void Clear();

  int Count() const;
  std::uint64_t IdAt(int row) const;
  QAbstractButton* DeleteButton(int row) const;
  // The row of a delete button, or -1.
  int RowOf(const QAbstractButton* button) const;
  // Whether `widget` is the list or one of its delete buttons.
  bool Holds(const QWidget* widget) const;

  // After the list and its current row's delete button, Tab goes to `next`.
  void SetNextInTabOrder(QWidget* next);
  // The delete buttons' names and tooltips from the applied language pack.
  void RetranslateUi();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Fit();
  void PlaceButtons();
  // Only the current row's delete button takes the focus by Tab (the others by a
  // click, so that they can still be placed in the tab order).
  void FollowCurrentRow();
  void ChainTabOrder();
  void NameButton(QPushButton* button, const QString& row_text);

  QListWidget* list_;
  QWidget* next_ = nullptr;
  std::function<void(QAbstractButton*)> on_delete_;
  std::vector<QPushButton*> buttons_;  // one per row, in row order
};

}  // namespace fiscora
