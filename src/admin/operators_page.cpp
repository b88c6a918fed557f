#include "admin/operators_page.h"

#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "widgets/ui_text.h"

namespace fiscora {

TOperatorsPage::TOperatorsPage(IPageHost& host, QWidget* parent)
    : TPage(host, "tabOperators", "Кассиры", parent) {
  tcOperators_ = AddSubPages("tcOperators");
  tabOperatorList_ = AddSubPage("tabOperatorList", "Список операторов");
  tabOperatorDetails_ = AddSubPage("tabOperatorDetails", "Данные оператора");
  tcOperators_->setCurrentWidget(tabOperatorList_);

  lbOperatorList_ = new QListWidget(tabOperatorList_);
  lbOperatorList_->setObjectName(QStringLiteral("lbOperatorList"));
  auto* list_layout = new QVBoxLayout(tabOperatorList_);
  list_layout->addWidget(lbOperatorList_);
  RetranslateUi();
}

void TOperatorsPage::RetranslateUi() {
  lbOperatorList_->setAccessibleName(UiText("Список операторов"));
}

void TOperatorsPage::PageEntered() {
  tcOperators_->setCurrentWidget(tabOperatorList_);
  if (lbOperatorList_->count() == 0) RefreshOperatorList();
}

void TOperatorsPage::RefreshOperatorList() {
  if (onRefreshOperatorList) onRefreshOperatorList();
}

}  // namespace fiscora
