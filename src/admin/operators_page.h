#pragma once

// The "Кассиры" page: the service's operators (cashiers). Its sub-pages: the
// operator list `tabOperatorList` and the operator editor `tabOperatorDetails`.
// The header keeps "Кассиры" on both.
//
// Each list row holds its operator as a record, the page's only copy of it. The
// handlers keep their given names; what they show and send is decided in
// operators_rules.h.

#include "admin/operators_rules.h"
#include "widgets/page.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace fiscora {

class TSearchList;

class TOperatorsPage : public TPage {
  Q_OBJECT
 public:
  explicit TOperatorsPage(IPageHost& host, QWidget* parent = nullptr);

  // Back on the operator list; a list without rows is loaded.
  void PageEntered() override;
  void RetranslateUi() override;

  // ---- handlers ----
  void btnRefreshOperatorListClick();
  // Shows the operator of `item` in the editor.
  void lbOperatorListItemClick(QListWidgetItem* item);
  void btnAddOperatorClick();
  void btnSaveOperatorClick();
  void btnDeleteOperatorClick();
  // The connection settings changed: the cashiers of the service before are
  // forgotten, the editor is emptied and cannot be saved until a cashier is shown
  // again, and the page is back on its empty list, which the next entry loads from
  // the new service.
  void ForgetService();

  // The operator a row holds; null for none.
  static const TKKMOperator* OperatorOf(const QListWidgetItem* item);
  // The selected row of lbOperatorList, or null.
  QListWidgetItem* SelectedOperatorRow() const;

  QStackedWidget* tcOperators() const { return tcOperators_; }
  QWidget* tabOperatorList() const { return tabOperatorList_; }
  QWidget* tabOperatorDetails() const { return tabOperatorDetails_; }
  QListWidget* lbOperatorList() const { return lbOperatorList_; }
  TSearchList* OperatorSearchList() const { return operator_search_; }

 private:
  void BuildList();
  void BuildDetails();
  QListWidgetItem* AddRow(const TKKMOperator& op, const TOperatorRow& row);
  static void SetRow(QListWidgetItem* item, const TKKMOperator& op, const TOperatorRow& row);

  QStackedWidget* tcOperators_;
  QWidget* tabOperatorList_;
  QWidget* tabOperatorDetails_;

  // tabOperatorList
  QGroupBox* gbOperatorList = nullptr;
  TSearchList* operator_search_ = nullptr;
  QListWidget* lbOperatorList_ = nullptr;
  QPushButton* btnAddOperator = nullptr;
  QPushButton* btnRefreshOperatorList = nullptr;
  QPushButton* btnDeleteOperator = nullptr;

  // tabOperatorDetails
  QGroupBox* gbOperatorDetails = nullptr;
  QWidget* grdOperatorEditor = nullptr;
  QLabel* lblOperatorName = nullptr;
  QLineEdit* edOperatorName = nullptr;
  QLabel* lblOperatorPin = nullptr;
  QLineEdit* edOperatorPin = nullptr;
  QLabel* lblOperatorRole = nullptr;
  QComboBox* cbOperatorRole = nullptr;
  QLabel* lblOperatorCode = nullptr;
  QLineEdit* edOperatorCode = nullptr;
  QPushButton* btnSaveOperator = nullptr;
};

}  // namespace fiscora
