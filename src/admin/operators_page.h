#pragma once

// The "Кассиры" page: the service's operators (cashiers). Its sub-pages: the
// operator list `tabOperatorList` and the operator editor `tabOperatorDetails`.
// The header keeps "Кассиры" on both.
//
// The operator list and editor are still to come; until then the list stays empty
// and its refresh is the hook below.

#include <functional>

#include "widgets/page.h"

class QListWidget;
class QStackedWidget;

namespace fiscora {

class TOperatorsPage : public TPage {
  Q_OBJECT
 public:
  explicit TOperatorsPage(IPageHost& host, QWidget* parent = nullptr);

  // Back on the operator list; a list without rows is loaded.
  void PageEntered() override;
  void RetranslateUi() override;

  std::function<void()> onRefreshOperatorList;
  void RefreshOperatorList();

  QStackedWidget* tcOperators() const { return tcOperators_; }
  QWidget* tabOperatorList() const { return tabOperatorList_; }
  QWidget* tabOperatorDetails() const { return tabOperatorDetails_; }
  QListWidget* lbOperatorList() const { return lbOperatorList_; }

 private:
  QStackedWidget* tcOperators_;
  QWidget* tabOperatorList_;
  QWidget* tabOperatorDetails_;
  QListWidget* lbOperatorList_;
};

}  // namespace fiscora
