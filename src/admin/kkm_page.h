#pragma once

// The "Кассы" page: the service's cash registers. Its sub-pages: the register
// list `tabKKMList`, a new register `tabSelectOFD` ("Добавление кассы") and the
// register editor `tabKKMDetails` ("Данные о кассе"). While it is shown the
// header follows the sub-page.
//
// The register list and editor are still to come; until then the list stays
// empty and its refreshes are the hooks below.

#include <functional>

#include "widgets/page.h"

class QListWidget;
class QStackedWidget;

namespace fiscora {

class TKKMPage : public TPage {
  Q_OBJECT
 public:
  explicit TKKMPage(IPageHost& host, QWidget* parent = nullptr);

  // Back on the register list; a list without rows is loaded.
  void PageEntered() override;
  void RetranslateUi() override;

  // Sub-page change of tcKKM (only while this page is shown).
  void tcKKMChange();

  // Loading the register list and the fiscal data operators.
  std::function<void()> onRefreshKKMList;
  std::function<void()> onRefreshOFDList;
  void RefreshKKMList();
  void RefreshOFDList();

  QStackedWidget* tcKKM() const { return tcKKM_; }
  QWidget* tabKKMList() const { return tabKKMList_; }
  QWidget* tabSelectOFD() const { return tabSelectOFD_; }
  QWidget* tabKKMDetails() const { return tabKKMDetails_; }
  QListWidget* lbKKMList() const { return lbKKMList_; }

 private:
  QStackedWidget* tcKKM_;
  QWidget* tabKKMList_;
  QWidget* tabSelectOFD_;
  QWidget* tabKKMDetails_;
  QListWidget* lbKKMList_;
};

}  // namespace fiscora
