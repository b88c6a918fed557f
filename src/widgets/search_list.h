#pragma once

// A list whose rows show a text with a detail line under it (and, if asked, a
// chevron at the right), under a search box that filters the rows by their texts.

#include <QString>
#include <QWidget>

class QLineEdit;
class QListWidget;
class QListWidgetItem;

namespace fiscora {

class TSearchList : public QWidget {
  Q_OBJECT
 public:
  // `list_name` names the list (lbKKMList); rows are 64 high.
  TSearchList(const char* list_name, bool chevrons, QWidget* parent);

  QListWidget* List() const { return list_; }
  QLineEdit* SearchBox() const { return search_; }

  // Sets a row's text and detail line (shown as they are, never translated).
  static void SetRow(QListWidgetItem* item, const QString& text, const QString& detail);
  static QString Detail(const QListWidgetItem* item);

  // Hides the rows whose text and detail do not contain the search text (letter
  // case aside). Runs when the search text changes; run it after filling the list.
  void ApplyFilter();
  // The search box's prompt and names in the applied language.
  void RetranslateUi();

 private:
  QLineEdit* search_;
  QListWidget* list_;
};

}  // namespace fiscora
