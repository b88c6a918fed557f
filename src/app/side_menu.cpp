/*
 * Builds the drawer as an overlay child covering the whole main window: a shadow widget filling it
 * and a fixed-width panel that a position animation slides along x. open_ holds the wanted state
 * and changes at once, while the animation only moves the panel. When an animation finishes, the
 * overlay hides itself only if open_ is still false, so a Close overtaken by Open leaves it shown.
 * An event filter on the parent window keeps the overlay sized to it, and one on the shadow turns
 * a press into Close. Clicks on rows leave as RowClicked with the row index.
 */
#include "app/side_menu.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/appearance.h"
#include "widgets/ui_text.h"

namespace fiscora {

namespace {

constexpr int kMenuWidth = 300;
constexpr int kBandHeight = 50;  // as high as the header
constexpr int kRowHeight = 48;
constexpr int kAnimationMs = 180;

}  // namespace

TSideMenu::TSideMenu(QWidget* window) : QWidget(window) {
  setObjectName(QStringLiteral("SideMenu"));
  // Starts hidden; Open shows it, and the finished handler of the animation hides it again after
  // Close.
  hide();

  // The dimmed window behind the drawer; a click on it closes the menu.
  MenuShadow_ = new QWidget(this);
  MenuShadow_->setObjectName(QStringLiteral("MenuShadow"));
  MenuShadow_->setAttribute(Qt::WA_StyledBackground);
  // Routes the shadow's events through eventFilter below, where a press closes the menu.
  MenuShadow_->installEventFilter(this);

  mvMainMenu_ = new QWidget(this);
  mvMainMenu_->setObjectName(QStringLiteral("mvMainMenu"));
  mvMainMenu_->setAttribute(Qt::WA_StyledBackground);
  mvMainMenu_->setFixedWidth(kMenuWidth);
  auto* layout = new QVBoxLayout(mvMainMenu_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  auto* band = new QWidget(mvMainMenu_);
  band->setObjectName(QStringLiteral("MenuBand"));
  band->setAttribute(Qt::WA_StyledBackground);
  band->setFixedHeight(kBandHeight);
  layout->addWidget(band);

  lbMainMenu_ = new QListWidget(mvMainMenu_);
  lbMainMenu_->setObjectName(QStringLiteral("lbMainMenu"));
  lbMainMenu_->setIconSize(QSize(28, 28));
  lbMainMenu_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Rows act as buttons: with no selection and no focus they never stay highlighted, and clicks
  // arrive only through itemClicked.
  lbMainMenu_->setSelectionMode(QAbstractItemView::NoSelection);
  lbMainMenu_->setFocusPolicy(Qt::NoFocus);
  lbMainMenu_->setCursor(Qt::PointingHandCursor);
  layout->addWidget(lbMainMenu_, 1);
  connect(lbMainMenu_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { emit RowClicked(lbMainMenu_->row(item)); });

  auto* bottom = new QWidget(mvMainMenu_);
  bottom->setObjectName(QStringLiteral("MenuBottomRow"));
  bottom->setAttribute(Qt::WA_StyledBackground);
  bottom->setFixedHeight(50);
  auto* cells = new QHBoxLayout(bottom);
  cells->setContentsMargins(8, 6, 8, 6);
  cells->setSpacing(6);
  lblLang_ = new QLabel(bottom);
  lblLang_->setObjectName(QStringLiteral("lblLang"));
  lblLang_->setAlignment(Qt::AlignCenter);
  cbLang_ = new QComboBox(bottom);
  cbLang_->setObjectName(QStringLiteral("cbLang"));
  cbLang_->addItems({QStringLiteral("RU"), QStringLiteral("KZ")});
  cbLang_->setCurrentIndex(0);
  btnShareLangFile_ = new QToolButton(bottom);
  btnShareLangFile_->setObjectName(QStringLiteral("btnShareLangFile"));
  btnShareLangFile_->setIcon(ui::CopyIcon());
  btnShareLangFile_->setIconSize(QSize(26, 26));
  // Expanding lets the icon button fill its equal third of the bottom row, given stretch 1 for
  // each of the three cells.
  btnShareLangFile_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  btnShareLangFile_->setCursor(Qt::PointingHandCursor);
  cells->addWidget(lblLang_, 1);
  cells->addWidget(cbLang_, 1);
  cells->addWidget(btnShareLangFile_, 1);
  layout->addWidget(bottom);

  // Animates the panel's position, not the overlay's, so the shadow stays put while the drawer
  // slides.
  animation_ = new QPropertyAnimation(mvMainMenu_, "pos", this);
  animation_->setDuration(kAnimationMs);
  animation_->setEasingCurve(QEasingCurve::OutCubic);
  connect(animation_, &QPropertyAnimation::finished, this, [this] {
    // Checked at the end rather than at Close, so an Open issued mid-slide keeps the overlay
    // visible.
    if (!open_) hide();
  });

  // Watching the window's resizes keeps the overlay covering it; with no window, FollowWindow
  // returns at once and the overlay keeps its size.
  if (window != nullptr) window->installEventFilter(this);
  FollowWindow();
  RetranslateUi();
}

void TSideMenu::RetranslateUi() {
  lbMainMenu_->setAccessibleName(UiText("Меню"));
  lblLang_->setText(UiText("Язык:"));
  cbLang_->setAccessibleName(UiText("Язык"));
  btnShareLangFile_->setToolTip(UiText("Поделиться языковым пакетом"));
  btnShareLangFile_->setAccessibleName(btnShareLangFile_->toolTip());
}

void TSideMenu::Fill(const std::vector<TRow>& rows) {
  lbMainMenu_->setUpdatesEnabled(false);
  lbMainMenu_->clear();
  QFont font(QStringLiteral("Roboto"));
  font.setBold(true);
  font.setPixelSize(15);
  for (const TRow& row : rows) {
    auto* item = new QListWidgetItem(row.icon, row.text);
    item->setData(Qt::UserRole, row.tag);
    item->setFont(font);
    item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Every row gets the same 300 by 48 size hint, whatever its text.
    item->setSizeHint(QSize(kMenuWidth, kRowHeight));
    lbMainMenu_->addItem(item);
  }
  lbMainMenu_->setUpdatesEnabled(true);
}

int TSideMenu::RowCount() const {
  return lbMainMenu_->count();
}

QString TSideMenu::RowText(int row) const {
  QListWidgetItem* item = lbMainMenu_->item(row);
  // A row outside 0..RowCount()-1 yields an empty string.
  return item == nullptr ? QString() : item->text();
}

void TSideMenu::FollowWindow() {
  if (parentWidget() == nullptr) return;
  setGeometry(parentWidget()->rect());
  MenuShadow_->setGeometry(rect());
  mvMainMenu_->resize(kMenuWidth, height());
  // While a slide runs, the panel's position belongs to the animation; otherwise it snaps to x 0
  // when open and to x -300, fully off the left edge, when closed.
  if (animation_->state() != QAbstractAnimation::Running)
    mvMainMenu_->move(open_ ? 0 : -kMenuWidth, 0);
}

void TSideMenu::Open() {
  open_ = true;
  FollowWindow();
  // FollowWindow has just placed the panel at 0 because open_ is set; a hidden overlay moves it
  // back off-screen so the slide starts from the left edge instead of going from 0 to 0.
  if (!isVisible()) mvMainMenu_->move(-kMenuWidth, 0);
  show();
  // Lifts the overlay above its sibling widgets so the shadow and the drawer cover them.
  raise();
  // Stopping and starting from the current position lets an Open during a closing slide turn back
  // from wherever the panel stands.
  animation_->stop();
  animation_->setStartValue(mvMainMenu_->pos());
  animation_->setEndValue(QPoint(0, 0));
  animation_->start();
}

void TSideMenu::Close() {
  open_ = false;
  // A menu that is not showing needs no slide, but open_ is still cleared first so IsOpen reports
  // false.
  if (!isVisible()) return;
  animation_->stop();
  animation_->setStartValue(mvMainMenu_->pos());
  // For example, from (0, 0) to (-300, 0); the finished handler then hides the overlay.
  animation_->setEndValue(QPoint(-kMenuWidth, 0));
  animation_->start();
}

void TSideMenu::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::LanguageChange) RetranslateUi();
}

bool TSideMenu::eventFilter(QObject* watched, QEvent* event) {
  // Only the watched parent window's resizes matter here; other resizes fall through to the base
  // filter.
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    FollowWindow();
  } else if (watched == MenuShadow_ && event->type() == QEvent::MouseButtonPress) {
    // Returning true stops the press here, so the shadow itself never handles it.
    event->accept();
    Close();
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace fiscora
