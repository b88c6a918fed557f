#include "admin/operators_page.h"

#include <QListWidget>
#include <QStackedWidget>

#include "widgets/ui_text.h"

namespace fiscora {

TOperatorsPage::TOperatorsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabOperators", "Кассиры", parent) {
  tcOperators_ = AddSubPages("tcOperators");
  tabOperatorList_ = AddSubPage("tabOperatorList", "Список операторов");
  tabOperatorDetails_ = AddSubPage("tabOperatorDetails", "Данные оператора");
  tcOperators_->setCurrentWidget(tabOperatorList_);

  lbOperatorList_ = AddList(tabOperatorList_, "lbOperatorList");
  RetranslateUi();
}

void TOperatorsPage::RetranslateUi() {
  lbOperatorList_->setAccessibleName(UiText("Список операторов"));
}

void TOperatorsPage::PageEntered() {
  ReturnToList(lbOperatorList_, [this] { RefreshOperatorList(); });
}

void TOperatorsPage::RefreshOperatorList() {
  if (onRefreshOperatorList) onRefreshOperatorList();
}

}  // namespace fiscora
