#pragma once

// A page of the main window, and what the main window offers its pages.
//
// Each page is its own class in its subsystem's folder (the registers page in
// src/admin, the ticket page in src/ticket, ...), holds its controls and its
// handlers under their given names, and keeps its decisions in plain functions
// beside it. The main window composes the pages, owns the header, the side menu,
// the navigation and the shared call frame, and reaches each page only through
// this interface.

#include <QString>
#include <QWidget>
#include <functional>
#include <string>
#include <string_view>

#include "api/service_call.h"

class QListWidget;
class QScrollArea;
class QStackedWidget;

namespace fiscora {

class TfrmDocumentImage;
class TPage;

// The two looks of the header button.
enum class THeaderButtonLook { Menu, Back };

// What the main window offers its pages: the call frame (connection settings, the
// administrator PIN of the settings page, the wait overlay, the messages and the
// call gate; start a call with StartServiceCall(Host(), ...)), the header, the
// sliding of sub-pages and the links between pages.
class IPageHost : public IServiceCallHost {
 public:
  // Whether `page` is the page shown now.
  virtual bool IsCurrentPage(const TPage* page) const = 0;
  // Shows the language-pack form of `title` in the header (and again after a
  // language change).
  virtual void SetHeaderTitle(std::string_view title) = 0;
  virtual void SetHeaderButtonLook(THeaderButtonLook look) = 0;
  // Switches the header button to the back look and slides `stack` forward to
  // `sub_page`. The header button slides it back to its first sub-page.
  virtual void OpenSubPage(QStackedWidget* stack, QWidget* sub_page) = 0;
  // A register was shown: every page that keeps a register id takes `ofd_id`.
  virtual void RegisterShown(const std::string& ofd_id) = 0;
  // The window that shows rendered documents; null until it exists.
  virtual TfrmDocumentImage* DocumentViewer() const = 0;
};

class TPage : public QWidget {
  Q_OBJECT
 public:
  // `name` is the page's control name (tabKKMs), `title` its source title ("Кассы").
  TPage(IPageHost& host, const char* name, const char* title, QWidget* parent = nullptr);

  std::string_view SourceTitle() const { return title_; }
  // The title in the applied language, as the header and the side menu show it.
  QString Title() const;

  // The page's sub-pages (tab headers hidden), or null for a page without them.
  // The header button slides a page that is not on its first sub-page back to it.
  QStackedWidget* SubPages() const { return sub_pages_; }
  // The source title of a sub-page made with AddSubPage.
  static std::string SubPageTitle(const QWidget* sub_page);

  // Runs each time the page is entered: from the side menu (also when it is
  // already shown) and for the first page when the window is created.
  virtual void PageEntered() {}
  // Sets every text the page shows from the applied language pack. Runs when the
  // language changes; a page also calls it once it has built its controls.
  virtual void RetranslateUi() {}
  // Another page showed a register; pages with a register-id field take its id.
  virtual void RegisterShown(const std::string& ofd_id);

 protected:
  IPageHost& Host() const { return host_; }
  // Makes the page's sub-page control, filling the page; then add its sub-pages.
  QStackedWidget* AddSubPages(const char* name);
  QWidget* AddSubPage(const char* name, const char* title);
  // A list filling `sub_page`.
  QListWidget* AddList(QWidget* sub_page, const char* name);
  // A vertical scroll box filling the page, without scroll bars (it still scrolls
  // by wheel and touch). Its widget(), named `content_name`, takes the page's
  // controls.
  QScrollArea* AddScrollBox(const char* name, const char* content_name);
  // Back on the first sub-page; `refresh` loads `list` when it has no rows. What a
  // list page does when it is entered.
  void ReturnToList(const QListWidget* list, const std::function<void()>& refresh);
  // Opens one of the page's sub-pages: while the page is shown the header button
  // takes the back look and the sub-page slides in (the host's OpenSubPage);
  // otherwise the sub-page is simply made current.
  void OpenSubPage(QWidget* sub_page);
  void changeEvent(QEvent* event) override;

 private:
  IPageHost& host_;
  const char* title_;
  QStackedWidget* sub_pages_ = nullptr;
};

}  // namespace fiscora
