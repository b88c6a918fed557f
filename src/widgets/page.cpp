/*
 * Builds a page's standard controls and sends its navigation through the host. The constructor
 * stores the source title in the page and in the tabText property, and SubPageTitle reads that
 * property back from any sub-page made by AddSubPage. AddSubPages must run before AddSubPage,
 * which adds to the stack it made. OpenSubPage returns quietly while there is no stack, and
 * ReturnToList then only refreshes. A language change reaching the page runs the base handler and
 * then RetranslateUi.
 */
#include "widgets/page.h"

#include <QEvent>
#include <QListWidget>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "widgets/accessibility.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {
const char* const kTitleProperty = "tabText";
}  // namespace

TPage::TPage(IPageHost& host, const char* name, const char* title, QWidget* parent)
    : QWidget(parent), host_(host), title_(title) {
  ui::InstallAccessibleInterfaces();
  setObjectName(QString::fromLatin1(name));
  setProperty(kTitleProperty, QString::fromUtf8(title));
}

QString TPage::Title() const {
  return UiText(title_);
}

// Gives an empty string for a null sub-page and for a widget without the property, since an
// invalid QVariant converts to an empty QString.
std::string TPage::SubPageTitle(const QWidget* sub_page) {
  if (sub_page == nullptr) return {};
  return sub_page->property(kTitleProperty).toString().toStdString();
}

void TPage::RegisterShown(const std::string&) {}

QStackedWidget* TPage::AddSubPages(const char* name) {
  sub_pages_ = new QStackedWidget(this);
  sub_pages_->setObjectName(QString::fromLatin1(name));
  // The layout is set on the page itself, and Qt allows one layout per widget, so a page uses
  // either AddSubPages or AddScrollBox, not both.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(sub_pages_);
  return sub_pages_;
}

QWidget* TPage::AddSubPage(const char* name, const char* title) {
  auto* sub_page = new QWidget(sub_pages_);
  sub_page->setObjectName(QString::fromLatin1(name));
  sub_page->setProperty(kTitleProperty, QString::fromUtf8(title));
  sub_pages_->addWidget(sub_page);
  return sub_page;
}

QListWidget* TPage::AddList(QWidget* sub_page, const char* name) {
  auto* list = new QListWidget(sub_page);
  list->setObjectName(QString::fromLatin1(name));
  // The layout goes on sub_page itself, so sub_page must not have a layout yet and gets at most
  // one list this way.
  auto* layout = new QVBoxLayout(sub_page);
  layout->addWidget(list);
  return list;
}

QScrollArea* TPage::AddScrollBox(const char* name, const char* content_name) {
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QString::fromLatin1(name));
  // Resizable, so the content follows the viewport's width, which matters because the horizontal
  // bar is off.
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll);
  auto* content = new QWidget(scroll);
  content->setObjectName(QString::fromLatin1(content_name));
  scroll->setWidget(content);
  return scroll;
}

void TPage::ReturnToList(const QListWidget* list, const std::function<void()>& refresh) {
  // Index 0 is the list sub-page. refresh runs only while the list is empty, so entering the page
  // again keeps the rows already loaded.
  if (sub_pages_ != nullptr) sub_pages_->setCurrentIndex(0);
  if (list->count() == 0 && refresh) refresh();
}

void TPage::OpenSubPage(QWidget* sub_page) {
  if (sub_pages_ == nullptr) return;
  // Only the shown page slides and switches the header button. A hidden page jumps straight to the
  // sub-page, so it appears there the next time it is entered.
  if (host_.IsCurrentPage(this))
    host_.OpenSubPage(sub_pages_, sub_page);
  else
    sub_pages_->setCurrentWidget(sub_page);
}

// The base handler runs first, then RetranslateUi, so a page re-reads its texts when
// AnnounceLanguageChange reaches its window.
void TPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

}  // namespace fiscora
