#pragma once

// The slide-out side menu of the main window `mvMainMenu`: a drawer 300 wide over
// a dimmed window. From top to bottom: an empty band as high as the header, the
// list `lbMainMenu` (one row per page, then the closing row) and a bottom row with
// "Язык:", the language choice `cbLang` and `btnShareLangFile`. A click on the
// dimmed part closes it.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPropertyAnimation;
class QToolButton;

namespace fiscora {

class TSideMenu : public QWidget {
  Q_OBJECT
 public:
  struct TRow {
    QIcon icon;
    QString text;
    QString tag;
  };

  explicit TSideMenu(QWidget* window);

  // Rebuilds the rows in one update bracket.
  void Fill(const std::vector<TRow>& rows);
  int RowCount() const;
  QString RowText(int row) const;

  void Open();
  void Close();
  bool IsOpen() const { return open_; }

  void RetranslateUi();

  QListWidget* lbMainMenu() const { return lbMainMenu_; }
  QComboBox* cbLang() const { return cbLang_; }
  QToolButton* btnShareLangFile() const { return btnShareLangFile_; }

 signals:
  // A row of lbMainMenu was clicked.
  void RowClicked(int row);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void FollowWindow();

  QWidget* MenuShadow_;
  QWidget* mvMainMenu_;
  QListWidget* lbMainMenu_;
  QLabel* lblLang_;
  QComboBox* cbLang_;
  QToolButton* btnShareLangFile_;
  QPropertyAnimation* animation_;
  bool open_ = false;
};

}  // namespace fiscora
