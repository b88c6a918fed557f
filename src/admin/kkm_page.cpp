#include "admin/kkm_page.h"

#include <QListWidget>
#include <QStackedWidget>

#include "widgets/ui_text.h"

namespace fiscora {

TKKMPage::TKKMPage(IPageHost& host, QWidget* parent) : TPage(host, "tabKKMs", "Кассы", parent) {
  tcKKM_ = AddSubPages("tcKKM");
  tabKKMList_ = AddSubPage("tabKKMList", "Кассы");
  tabSelectOFD_ = AddSubPage("tabSelectOFD", "Добавление кассы");
  tabKKMDetails_ = AddSubPage("tabKKMDetails", "Данные о кассе");
  tcKKM_->setCurrentWidget(tabKKMList_);

  lbKKMList_ = AddList(tabKKMList_, "lbKKMList");
  RetranslateUi();

  connect(tcKKM_, &QStackedWidget::currentChanged, this, [this] { tcKKMChange(); });
}

void TKKMPage::RetranslateUi() {
  lbKKMList_->setAccessibleName(UiText("Кассы"));
}

void TKKMPage::PageEntered() {
  ReturnToList(lbKKMList_, [this] { RefreshKKMList(); });
}

void TKKMPage::tcKKMChange() {
  if (!Host().IsCurrentPage(this)) return;
  QWidget* sub_page = tcKKM_->currentWidget();
  Host().SetHeaderTitle(SubPageTitle(sub_page));
  if (sub_page != tabKKMList_) Host().SetHeaderButtonLook(THeaderButtonLook::Back);
  if (sub_page == tabSelectOFD_) RefreshOFDList();
}

void TKKMPage::RefreshKKMList() {
  if (onRefreshKKMList) onRefreshKKMList();
}

void TKKMPage::RefreshOFDList() {
  if (onRefreshOFDList) onRefreshOFDList();
}

}  // namespace fiscora
