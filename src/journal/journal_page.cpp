/*
 * Shows the call journal as a Qt page with two sub-pages. The list shows calls newest first,
 * filtered by path and result. The call view switches between request and answer and offers text
 * search, copy buttons, copy as curl and save as HAR. shown_ holds the entries behind the list
 * rows, in row order; entry_ is the open call, and part_ picks request (0) or answer (1). The
 * journal's record callback queues at most one refresh through a gate and marks the list stale_,
 * so calls made while a call is open appear when the list returns.
 */
#include "journal/journal_page.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>
#include <thread>

#include "common/file_io.h"
#include "common/ui_thread.h"
#include "journal/har_writer.h"
#include "journal/journal_rules.h"
#include "widgets/qt_text.h"
#include "widgets/ui_text.h"

#ifndef FISCORA_VERSION
// Without a version from the build, the HAR's creator version is an empty string.
#define FISCORA_VERSION ""
#endif

namespace fiscora {

namespace {

// Fixed row height, given by the delegate's sizeHint; the list is told its items are uniform, so
// it can rely on that.
constexpr int kRowHeight = 76;
// Item data roles for the delegate's pieces; values from Qt::UserRole up are free for the
// application.
constexpr int kTimeRole = Qt::UserRole + 1;
constexpr int kStatusRole = Qt::UserRole + 2;
constexpr int kDetailsRole = Qt::UserRole + 3;
constexpr int kResultRole = Qt::UserRole + 4;

// The result items of cbJournalResult after "Все исходы", in TCallResult order.
constexpr std::array<TCallResult, 3> kResults{TCallResult::Done, TCallResult::Refused,
                                              TCallResult::Failed};

// Done is green and Refused orange; Failed and any other value fall through to red.
QColor ResultColour(int result) {
  switch (static_cast<TCallResult>(result)) {
    case TCallResult::Done:
      return {0x1e, 0x8e, 0x3e};
    case TCallResult::Refused:
      return {0xb2, 0x5e, 0x00};
    case TCallResult::Failed:
      break;
  }
  return {0xc6, 0x28, 0x28};
}

// A row: the path in bold with the time at the right; under it the status in the
// colour of the result, after a dot of that colour; then duration and sizes.
class TJournalRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  // Draws a 76-pixel row as three lines at 8, 29 and 50 pixels from the top. The lines sit between
  // a 14-pixel left margin and 28 pixels kept at the right for the chevron. The painter is saved
  // and restored so pen, font and brush changes do not reach other rows.
  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    p->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? QColor(0xe3, 0xee, 0xfc) : QColor(Qt::white));
    p->setPen(QColor(0xed, 0xf0, 0xf4));
    p->drawLine(r.bottomLeft(), r.bottomRight());
    const int left = r.left() + 14;
    const int width = r.width() - 14 - 28;

    QFont font = option.font;
    font.setPixelSize(12);
    p->setFont(font);
    const QString time = index.data(kTimeRole).toString();
    // The time is measured first and right-aligned; the bold path gets what remains, less an
    // 8-pixel gap, and is elided at the right.
    const int time_width = QFontMetrics(font).horizontalAdvance(time);
    p->setPen(QColor(0x5b, 0x68, 0x77));
    p->drawText(QRect(left + width - time_width, r.top() + 8, time_width, 20),
                Qt::AlignRight | Qt::AlignVCenter, time);

    font.setPixelSize(15);
    font.setBold(true);
    p->setFont(font);
    p->setPen(QColor(0x1d, 0x27, 0x33));
    const QRect path_rect(left, r.top() + 8, width - time_width - 8, 20);
    p->drawText(path_rect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideRight, path_rect.width()));

    const QColor colour = ResultColour(index.data(kResultRole).toInt());
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(colour);
    // The dot's centre at 39 is the middle of the status line (29 plus half of 20).
    p->drawEllipse(QPointF(left + 4, r.top() + 39), 4, 4);
    font.setPixelSize(13);
    p->setFont(font);
    p->setPen(colour);
    const QRect status_rect(left + 14, r.top() + 29, width - 14, 20);
    p->drawText(status_rect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(kStatusRole).toString(), Qt::ElideRight,
                                              status_rect.width()));

    font.setBold(false);
    font.setPixelSize(12);
    p->setFont(font);
    p->setPen(QColor(0x5b, 0x68, 0x77));
    const QRect details_rect(left, r.top() + 50, width, 18);
    p->drawText(details_rect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(kDetailsRole).toString(), Qt::ElideRight,
                                              details_rect.width()));

    // A right-pointing chevron, 16 pixels in from the right edge and centred vertically.
    p->setPen(QPen(QColor(0x9a, 0xa6, 0xb4), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c(r.right() - 16, r.center().y());
    p->drawPolyline(QVector<QPointF>{c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)});
    p->restore();
  }
};

// The "secondary" property is what the style sheet's QPushButton[secondary="true"] rules select
// on.
QPushButton* MakeButton(QWidget* parent, const char* name, bool secondary) {
  auto* button = new QPushButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setCursor(Qt::PointingHandCursor);
  if (secondary) button->setProperty("secondary", true);
  return button;
}

// Sized from a minimum of 6 characters rather than from the longest item, so long paths do not
// widen the filter row.
QComboBox* MakeCombo(QWidget* parent, const char* name) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  combo->setMinimumContentsLength(6);
  return combo;
}

// Selectors match the object names given in BuildList and BuildEntry.
const char* const kPageStyle = R"(
#lbJournalList { background: white; border: 1px solid #e2e7ee; border-radius: 12px; outline: none; }
#lblJournalCount, #lblJournalEntrySummary, #lblJournalCopy { color: #5b6877; font-size: 12px; }
#lblJournalEmpty { color: #5b6877; }
#lblJournalEntryTitle { font-weight: bold; font-size: 15px; }
#lblJournalEntryStatus { color: #1e8e3e; font-size: 12px; }
#memJournalText {
  font-family: "DejaVu Sans Mono", monospace; font-size: 12px;
  background: white; border: 1px solid #e2e7ee; border-radius: 8px;
  selection-background-color: #1f6fd1; selection-color: white;
}
QPushButton[secondary="true"] {
  background: white; color: #1f6fd1; border: 1px solid #1f6fd1; min-height: 32px;
  padding: 0 8px; font-size: 13px; border-radius: 8px;
}
QPushButton[secondary="true"]:hover { background: #f1f6fd; }
QPushButton[secondary="true"]:checked { background: #1f6fd1; color: white; }
QPushButton[secondary="true"]:disabled { background: white; color: #9aa6b4; border-color: #cfd8e3; }
#btnJournalFindPrevious, #btnJournalFindNext {
  background: transparent; border: 1px solid #cfd8e3; border-radius: 8px; min-width: 34px;
  min-height: 34px; font-weight: bold; color: #1f6fd1;
}
#btnJournalFindPrevious:hover, #btnJournalFindNext:hover { background: #e3eefc; }
)";

}  // namespace

// What a worker's record tells the page: a gate that the page closes when it goes,
// and whether a refresh is queued already (many calls, one refresh).
struct TJournalRefreshSignal {
  explicit TJournalRefreshSignal(TUiPost post) : gate(std::move(post)) {}
  TCallGate gate;
  // Set with exchange by the recording side and cleared on the page's thread before the refresh
  // runs, so a call recorded during a refresh queues one more.
  std::atomic<bool> pending{false};
};

// Sub-pages and widgets must exist before RetranslateUi, which sets their texts and fills the
// list.
TCallJournalPage::TCallJournalPage(IPageHost& host, std::shared_ptr<TCallJournal> journal,
                                   QWidget* parent)
    : TPage(host, "tabCallJournal", "Журнал вызовов", parent), journal_(std::move(journal)) {
  setStyleSheet(QString::fromUtf8(kPageStyle));
  tcCallJournal_ = AddSubPages("tcCallJournal");
  tabJournalList_ = AddSubPage("tabJournalList", "Журнал вызовов");
  tabJournalEntry_ = AddSubPage("tabJournalEntry", "Вызов");
  tcCallJournal_->setCurrentWidget(tabJournalList_);
  BuildList();
  BuildEntry();
  RetranslateUi();
  connect(tcCallJournal_, &QStackedWidget::currentChanged, this, [this] { tcCallJournalChange(); });

  // Returns the chosen path, or an empty string when the dialog is cancelled; the suggested name
  // starts in the home directory.
  ChooseHarFile = [this](const std::string& suggested) -> std::string {
    QFileDialog dialog(window(), UiText("Сохранить как HAR"), QDir::home().filePath(Q(suggested)),
                       UiText("Файлы HAR (*.har)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("har"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first().toStdString();
  };

  // Posts go to the thread this page belongs to.
  refresh_ = std::make_shared<TJournalRefreshSignal>(
      [this](std::function<void()> task) { return PostToThreadOf(this, std::move(task)); });
  // The callback holds the signal only weakly, so the callback never keeps it alive.
  std::weak_ptr<TJournalRefreshSignal> weak = refresh_;
  journal_->SetOnRecorded([weak, this] {
    const auto signal = weak.lock();
    // exchange returns the old flag: when a refresh is already queued, this record rides on it.
    if (!signal || signal->pending.exchange(true)) return;
    // Runs on the user-interface thread while the page lives (the gate is closed
    // before it goes, and a queued task of a destroyed page is dropped).
    signal->gate.Post([this, signal] {
      signal->pending = false;
      // stale_ is set even when the list is not refreshed now, so tcCallJournalChange refreshes
      // once the list is back.
      stale_ = true;
      if (Host().IsCurrentPage(this) && tcCallJournal_->currentWidget() == tabJournalList_)
        RefreshJournalList();
    });
  });
}

// The gate is closed before the journal's callback is cleared; the note in the constructor relies
// on this to keep posted refreshes off a page that is going.
TCallJournalPage::~TCallJournalPage() {
  refresh_->gate.Close();
  journal_->SetOnRecorded({});
}

// ---- building ----------------------------------------------------------------

void TCallJournalPage::BuildList() {
  auto* layout = new QVBoxLayout(tabJournalList_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(8);

  auto* filters = new QHBoxLayout;
  filters->setSpacing(8);
  cbJournalPath_ = MakeCombo(tabJournalList_, "cbJournalPath");
  cbJournalResult_ = MakeCombo(tabJournalList_, "cbJournalResult");
  // Path and result filters share the row 3 to 2.
  filters->addWidget(cbJournalPath_, 3);
  filters->addWidget(cbJournalResult_, 2);
  layout->addLayout(filters);

  lblJournalCount_ = new QLabel(tabJournalList_);
  lblJournalCount_->setObjectName(QStringLiteral("lblJournalCount"));
  layout->addWidget(lblJournalCount_);

  lbJournalList_ = new QListWidget(tabJournalList_);
  lbJournalList_->setObjectName(QStringLiteral("lbJournalList"));
  lbJournalList_->setUniformItemSizes(true);
  lbJournalList_->setSelectionMode(QAbstractItemView::SingleSelection);
  lbJournalList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  lbJournalList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  lbJournalList_->setItemDelegate(new TJournalRowDelegate(lbJournalList_));
  layout->addWidget(lbJournalList_, 1);
  // Said inside the empty list.
  lblJournalEmpty_ = new QLabel(lbJournalList_);
  lblJournalEmpty_->setObjectName(QStringLiteral("lblJournalEmpty"));
  lblJournalEmpty_->setAlignment(Qt::AlignCenter);
  lblJournalEmpty_->setWordWrap(true);
  auto* empty_layout = new QVBoxLayout(lbJournalList_->viewport());
  empty_layout->addWidget(lblJournalEmpty_);

  cbJournalKeepPins_ = new QCheckBox(tabJournalList_);
  cbJournalKeepPins_->setObjectName(QStringLiteral("cbJournalKeepPins"));
  // Unchecked by default, so saved HAR files have their PINs masked unless the user asks
  // otherwise.
  cbJournalKeepPins_->setChecked(false);
  layout->addWidget(cbJournalKeepPins_);
  btnJournalSaveHar_ = MakeButton(tabJournalList_, "btnJournalSaveHar", false);
  layout->addWidget(btnJournalSaveHar_);

  // Both filters refresh on change. RefreshJournalList and RebuildComboItems block these signals
  // while they refill the combos, so a refill does not trigger another refresh.
  connect(cbJournalPath_, &QComboBox::currentIndexChanged, this, [this] { RefreshJournalList(); });
  connect(cbJournalResult_, &QComboBox::currentIndexChanged, this,
          [this] { RefreshJournalList(); });
  // Clicks and activation (Enter or double-click, depending on the platform) both open the call.
  connect(lbJournalList_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { lbJournalListItemClick(item); });
  connect(lbJournalList_, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { lbJournalListItemClick(item); });
  connect(btnJournalSaveHar_, &QPushButton::clicked, this, [this] { btnJournalSaveHarClick(); });
}

void TCallJournalPage::BuildEntry() {
  auto* layout = new QVBoxLayout(tabJournalEntry_);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(6);

  lblJournalEntryTitle_ = new QLabel(tabJournalEntry_);
  lblJournalEntryTitle_->setObjectName(QStringLiteral("lblJournalEntryTitle"));
  lblJournalEntryTitle_->setWordWrap(true);
  lblJournalEntryTitle_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                                 Qt::TextSelectableByKeyboard);
  layout->addWidget(lblJournalEntryTitle_);
  lblJournalEntrySummary_ = new QLabel(tabJournalEntry_);
  lblJournalEntrySummary_->setObjectName(QStringLiteral("lblJournalEntrySummary"));
  lblJournalEntrySummary_->setWordWrap(true);
  layout->addWidget(lblJournalEntrySummary_);

  // The request or the answer, one at a time.
  auto* parts = new QHBoxLayout;
  parts->setSpacing(0);
  // Ids 0 and 1 match part_'s values, which ShowPart receives through idClicked.
  grpJournalPart_ = new QButtonGroup(this);
  btnJournalRequest_ = MakeButton(tabJournalEntry_, "btnJournalRequest", true);
  btnJournalAnswer_ = MakeButton(tabJournalEntry_, "btnJournalAnswer", true);
  for (QPushButton* b : {btnJournalRequest_, btnJournalAnswer_}) {
    b->setCheckable(true);
    grpJournalPart_->addButton(b, b == btnJournalRequest_ ? 0 : 1);
    parts->addWidget(b, 1);
  }
  // The inner corners are squared so the two buttons read as one segmented control.
  btnJournalRequest_->setStyleSheet(
      QStringLiteral("border-top-right-radius: 0; border-bottom-right-radius: 0;"));
  btnJournalAnswer_->setStyleSheet(
      QStringLiteral("border-top-left-radius: 0; border-bottom-left-radius: 0;"));
  btnJournalRequest_->setChecked(true);
  layout->addLayout(parts);

  auto* find = new QHBoxLayout;
  find->setSpacing(6);
  edJournalFind_ = new QLineEdit(tabJournalEntry_);
  edJournalFind_->setObjectName(QStringLiteral("edJournalFind"));
  edJournalFind_->setClearButtonEnabled(true);
  btnJournalFindPrevious_ = new QToolButton(tabJournalEntry_);
  btnJournalFindPrevious_->setObjectName(QStringLiteral("btnJournalFindPrevious"));
  btnJournalFindPrevious_->setText(QStringLiteral("↑"));
  btnJournalFindNext_ = new QToolButton(tabJournalEntry_);
  btnJournalFindNext_->setObjectName(QStringLiteral("btnJournalFindNext"));
  btnJournalFindNext_->setText(QStringLiteral("↓"));
  find->addWidget(edJournalFind_, 1);
  find->addWidget(btnJournalFindPrevious_);
  find->addWidget(btnJournalFindNext_);
  layout->addLayout(find);

  memJournalText_ = new QPlainTextEdit(tabJournalEntry_);
  memJournalText_->setObjectName(QStringLiteral("memJournalText"));
  memJournalText_->setReadOnly(true);
  memJournalText_->setTextInteractionFlags(Qt::TextSelectableByMouse |
                                           Qt::TextSelectableByKeyboard);
  memJournalText_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  memJournalText_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // Monospaced (the page's style sheet), so indented bodies line up.
  layout->addWidget(memJournalText_, 1);

  auto* copy = new QHBoxLayout;
  copy->setSpacing(6);
  lblJournalCopy_ = new QLabel(tabJournalEntry_);
  lblJournalCopy_->setObjectName(QStringLiteral("lblJournalCopy"));
  btnJournalCopyFirst_ = MakeButton(tabJournalEntry_, "btnJournalCopyFirst", true);
  btnJournalCopyHeaders_ = MakeButton(tabJournalEntry_, "btnJournalCopyHeaders", true);
  btnJournalCopyBody_ = MakeButton(tabJournalEntry_, "btnJournalCopyBody", true);
  copy->addWidget(lblJournalCopy_);
  for (QPushButton* b : {btnJournalCopyFirst_, btnJournalCopyHeaders_, btnJournalCopyBody_})
    copy->addWidget(b, 1);
  layout->addLayout(copy);
  btnJournalCopyCurl_ = MakeButton(tabJournalEntry_, "btnJournalCopyCurl", false);
  layout->addWidget(btnJournalCopyCurl_);
  lblJournalEntryStatus_ = new QLabel(tabJournalEntry_);
  lblJournalEntryStatus_->setObjectName(QStringLiteral("lblJournalEntryStatus"));
  lblJournalEntryStatus_->setWordWrap(true);
  layout->addWidget(lblJournalEntryStatus_);

  connect(grpJournalPart_, &QButtonGroup::idClicked, this, [this](int id) { ShowPart(id); });
  // While typing, the cursor goes back to the start of the current match before searching, so the
  // match grows with the text instead of jumping to the next one.
  connect(edJournalFind_, &QLineEdit::textChanged, this, [this] {
    QTextCursor start = memJournalText_->textCursor();
    start.setPosition(start.selectionStart());
    memJournalText_->setTextCursor(start);
    FindInText(false);
  });
  connect(edJournalFind_, &QLineEdit::returnPressed, this, [this] { FindInText(false); });
  connect(btnJournalFindNext_, &QToolButton::clicked, this, [this] { FindInText(false); });
  connect(btnJournalFindPrevious_, &QToolButton::clicked, this, [this] { FindInText(true); });
  // The find key sequence focuses and selects the search field; the shortcut is parented to the
  // entry sub-page.
  auto* find_key = new QShortcut(QKeySequence::Find, tabJournalEntry_);
  connect(find_key, &QShortcut::activated, this, [this] {
    edJournalFind_->setFocus();
    edJournalFind_->selectAll();
  });
  connect(btnJournalCopyFirst_, &QPushButton::clicked, this,
          [this] { btnJournalCopyFirstClick(); });
  connect(btnJournalCopyHeaders_, &QPushButton::clicked, this,
          [this] { btnJournalCopyHeadersClick(); });
  connect(btnJournalCopyBody_, &QPushButton::clicked, this, [this] { btnJournalCopyBodyClick(); });
  connect(btnJournalCopyCurl_, &QPushButton::clicked, this, [this] { btnJournalCopyCurlClick(); });
}

// ---- texts -------------------------------------------------------------------

void TCallJournalPage::RetranslateUi() {
  // The result combo is rebuilt here because its items are translated texts; the method ends by
  // redoing the entry texts and the list.
  RebuildComboItems();
  cbJournalPath_->setAccessibleName(UiText("Путь"));
  cbJournalResult_->setAccessibleName(UiText("Исход"));
  lbJournalList_->setAccessibleName(UiText("Вызовы, последний сверху"));
  lblJournalEmpty_->setText(UiText("Вызовов пока не было."));
  cbJournalKeepPins_->setText(UiText("Оставить PIN-коды в файле"));
  cbJournalKeepPins_->setToolTip(UiText("Без отметки PIN-коды в файле заменяются на ****."));
  cbJournalKeepPins_->setAccessibleName(cbJournalKeepPins_->text());
  cbJournalKeepPins_->setAccessibleDescription(cbJournalKeepPins_->toolTip());
  btnJournalSaveHar_->setText(UiText("Сохранить как HAR"));
  btnJournalSaveHar_->setAccessibleName(btnJournalSaveHar_->text());

  btnJournalRequest_->setText(UiText("Запрос"));
  btnJournalAnswer_->setText(UiText("Ответ"));
  for (QPushButton* b : {btnJournalRequest_, btnJournalAnswer_}) b->setAccessibleName(b->text());
  edJournalFind_->setPlaceholderText(UiText("Найти в тексте"));
  edJournalFind_->setAccessibleName(edJournalFind_->placeholderText());
  // The line edit's clear button, created by setClearButtonEnabled, is only reachable as a child
  // QAbstractButton.
  for (QAbstractButton* clear : edJournalFind_->findChildren<QAbstractButton*>()) {
    clear->setToolTip(UiText("Очистить поиск"));
    clear->setAccessibleName(clear->toolTip());
  }
  btnJournalFindPrevious_->setToolTip(UiText("Найти выше"));
  btnJournalFindNext_->setToolTip(UiText("Найти ниже"));
  for (QToolButton* b : {btnJournalFindPrevious_, btnJournalFindNext_})
    b->setAccessibleName(b->toolTip());
  lblJournalCopy_->setText(UiText("Копировать:"));
  btnJournalCopyHeaders_->setText(UiText("Заголовки"));
  btnJournalCopyBody_->setText(UiText("Тело"));
  btnJournalCopyCurl_->setText(UiText("Копировать как curl"));
  btnJournalCopyCurl_->setAccessibleName(btnJournalCopyCurl_->text());
  ShowEntryTexts();
  RefreshJournalList();
}

// Both combos are changed with signals blocked, so no refresh runs midway.
void TCallJournalPage::RebuildComboItems() {
  {
    const QSignalBlocker quiet(cbJournalResult_);
    // The index is kept across clear; max with 0 turns the -1 of a still empty combo into the
    // first item.
    const int chosen = std::max(cbJournalResult_->currentIndex(), 0);
    cbJournalResult_->clear();
    cbJournalResult_->addItem(UiText("Все исходы"));
    for (TCallResult result : kResults) cbJournalResult_->addItem(Q(ResultText(result)));
    cbJournalResult_->setCurrentIndex(chosen);
  }
  const QSignalBlocker quiet(cbJournalPath_);
  // Only the first item is retitled once the combo is filled, so the listed paths and the choice
  // stay.
  if (cbJournalPath_->count() == 0)
    cbJournalPath_->addItem(UiText("Все пути"));
  else
    cbJournalPath_->setItemText(0, UiText("Все пути"));
}

// Index 0 of either combo means no filter. Result index n maps to kResults[n - 1], so index 2
// filters on Refused.
TJournalFilter TCallJournalPage::Filter() const {
  TJournalFilter filter;
  if (cbJournalPath_->currentIndex() > 0) filter.path = cbJournalPath_->currentText().toStdString();
  const int result = cbJournalResult_->currentIndex();
  if (result > 0) filter.result = kResults[size_t(result - 1)];
  return filter;
}

// ---- the list ------------------------------------------------------------------

void TCallJournalPage::PageEntered() {
  // Entering the page always shows the list, refreshed.
  tcCallJournal_->setCurrentWidget(tabJournalList_);
  RefreshJournalList();
}

void TCallJournalPage::RefreshJournalList() {
  const TJournalEntries all = journal_->Snapshot();
  // Cleared here, since every refresh brings the list up to date.
  stale_ = false;

  // The paths seen so far; the chosen one stays chosen (also when it has gone).
  {
    const QSignalBlocker quiet(cbJournalPath_);
    const QString chosen =
        cbJournalPath_->currentIndex() > 0 ? cbJournalPath_->currentText() : QString();
    while (cbJournalPath_->count() > 1) cbJournalPath_->removeItem(1);
    for (const std::string& path : PathsOf(all)) cbJournalPath_->addItem(Q(path));
    // A chosen path no longer in the journal is added back at the end, so the filter stays as
    // chosen.
    if (!chosen.isEmpty() && cbJournalPath_->findText(chosen) < 0) cbJournalPath_->addItem(chosen);
    cbJournalPath_->setCurrentIndex(chosen.isEmpty() ? 0 : cbJournalPath_->findText(chosen));
  }

  // The current row is remembered by its entry's sequence (0 when no row is current) and chosen
  // again after the rows are rebuilt. An entry filtered out leaves no row current.
  const uint64_t current =
      lbJournalList_->currentRow() >= 0 && size_t(lbJournalList_->currentRow()) < shown_.size()
          ? shown_[size_t(lbJournalList_->currentRow())]->sequence
          : 0;
  TJournalEntries filtered = Filtered(all, Filter());
  // shown_ is the filtered list reversed, so a row's index is its entry's index in shown_; clicks
  // and saving rely on this.
  shown_.assign(filtered.rbegin(), filtered.rend());  // newest first

  // Updates are paused while all items are replaced, so the list repaints once.
  lbJournalList_->setUpdatesEnabled(false);
  lbJournalList_->clear();
  int current_row = -1;
  for (const auto& entry : shown_) {
    const TJournalRow row = JournalRow(*entry);
    auto* item = new QListWidgetItem(Q(row.path));
    item->setData(kTimeRole, Q(row.time));
    item->setData(kStatusRole, Q(row.status));
    item->setData(kDetailsRole, Q(row.details));
    item->setData(kResultRole, static_cast<int>(row.result));
    item->setData(Qt::AccessibleTextRole, Q(row.spoken));
    item->setToolTip(Q(row.status));
    lbJournalList_->addItem(item);
    if (entry->sequence == current) current_row = lbJournalList_->count() - 1;
  }
  if (current_row >= 0) lbJournalList_->setCurrentRow(current_row);
  lbJournalList_->setUpdatesEnabled(true);

  lblJournalCount_->setText(Q(CountText(shown_.size(), all.size())));
  // The empty text tells an empty journal apart from filters that match nothing.
  lblJournalEmpty_->setText(all.empty() ? UiText("Вызовов пока не было.")
                                        : UiText("Нет вызовов с таким путём и исходом."));
  lblJournalEmpty_->setVisible(shown_.empty());
  // Saving follows what the list shows, so it is off when no row is shown.
  btnJournalSaveHar_->setEnabled(!shown_.empty());
}

void TCallJournalPage::lbJournalListItemClick(QListWidgetItem* item) {
  // A row outside shown_ is ignored; the list and shown_ are rebuilt together, so in-range rows
  // match.
  const int row = item != nullptr ? lbJournalList_->row(item) : -1;
  if (row < 0 || size_t(row) >= shown_.size()) return;
  OpenCall(shown_[size_t(row)]);
}

void TCallJournalPage::tcCallJournalChange() {
  // Only the current page sets the host's header.
  if (!Host().IsCurrentPage(this)) return;
  QWidget* sub_page = tcCallJournal_->currentWidget();
  Host().SetHeaderTitle(SubPageTitle(sub_page));
  // The entry sub-page gets the back look for the header button.
  if (sub_page != tabJournalList_) Host().SetHeaderButtonLook(THeaderButtonLook::Back);
  // Calls made while a call was open show once the list is back.
  if (sub_page == tabJournalList_ && stale_) RefreshJournalList();
}

// ---- one call ------------------------------------------------------------------

void TCallJournalPage::OpenCall(std::shared_ptr<const TCallRecord> entry) {
  // Every opened call starts on the request, with an empty search and status.
  entry_ = std::move(entry);
  part_ = 0;
  btnJournalRequest_->setChecked(true);
  edJournalFind_->clear();
  lblJournalEntryStatus_->clear();
  ShowEntryTexts();
  OpenSubPage(tabJournalEntry_);
}

void TCallJournalPage::ShowPart(int part) {
  // Any id but 1 means the request. The search, when set, is run again on the new text.
  part_ = part == 1 ? 1 : 0;
  (part_ == 0 ? btnJournalRequest_ : btnJournalAnswer_)->setChecked(true);
  lblJournalEntryStatus_->clear();
  ShowEntryTexts();
  if (!edJournalFind_->text().isEmpty()) FindInText(false);
}

void TCallJournalPage::ShowEntryTexts() {
  // Button names are set first, even with no entry open, so they match part_.
  const bool request = part_ == 0;
  btnJournalCopyFirst_->setText(UiText(request ? "URL" : "Статус"));
  btnJournalCopyFirst_->setAccessibleName(
      UiText(request ? "Копировать URL запроса" : "Копировать строку статуса ответа"));
  btnJournalCopyHeaders_->setAccessibleName(
      UiText(request ? "Копировать заголовки запроса" : "Копировать заголовки ответа"));
  btnJournalCopyBody_->setAccessibleName(
      UiText(request ? "Копировать тело запроса" : "Копировать тело ответа"));
  memJournalText_->setAccessibleName(UiText(request ? "Запрос" : "Ответ"));
  if (!entry_) {
    lblJournalEntryTitle_->clear();
    lblJournalEntrySummary_->clear();
    memJournalText_->clear();
    return;
  }
  const TJournalRow row = JournalRow(*entry_);
  lblJournalEntryTitle_->setText(Q(row.path + " · " + ResultText(row.result)));
  lblJournalEntrySummary_->setText(Q(row.status + "\n" + EntrySummary(*entry_)));
  memJournalText_->setPlainText(Q(request ? RequestText(*entry_) : AnswerText(*entry_)));
  // Copy buttons are enabled only when there is something to copy: the URL when the request has
  // one, the status line when an answer came (status not 0).
  btnJournalCopyFirst_->setEnabled(request ? !entry_->url.empty() : entry_->status != 0);
  btnJournalCopyHeaders_->setEnabled(
      !(request ? entry_->request_headers : entry_->response_headers).empty());
  btnJournalCopyBody_->setEnabled(
      !(request ? entry_->request_body : entry_->response_body).text.empty());
  // Copy as curl needs only a URL here; a cut body or a zero byte is reported by a message when
  // the button is pressed.
  btnJournalCopyCurl_->setEnabled(!entry_->url.empty());
}

// QPlainTextEdit::find searches from the cursor. On a miss the cursor moves to the start (or the
// end, going backwards) and one more search wraps round. Example: with the cursor past the last
// match, next finds nothing, jumps to the start and finds the first match.
bool TCallJournalPage::FindInText(bool backwards) {
  const QString text = edJournalFind_->text();
  if (text.isEmpty()) {
    lblJournalEntryStatus_->clear();
    return false;
  }
  const QTextDocument::FindFlags flags =
      backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  bool found = memJournalText_->find(text, flags);
  if (!found) {  // on from the other end
    QTextCursor cursor = memJournalText_->textCursor();
    cursor.movePosition(backwards ? QTextCursor::End : QTextCursor::Start);
    memJournalText_->setTextCursor(cursor);
    found = memJournalText_->find(text, flags);
  }
  // Returns whether a match is selected; the status line speaks only when none is.
  lblJournalEntryStatus_->setText(found ? QString() : UiText("Не найдено."));
  return found;
}

// A cut body copies only what the journal kept, and the status line says so.
void TCallJournalPage::Copy(const std::string& text, bool cut) {
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(text));
  QString said = UiText("Скопировано в буфер обмена.");
  if (cut)
    said += QLatin1Char(' ') + UiText("Тело в журнале обрезано: скопирована его начальная часть.");
  lblJournalEntryStatus_->setText(said);
}

void TCallJournalPage::btnJournalCopyFirstClick() {
  if (!entry_) return;
  // The first copy button gives the URL on the request and the status line on the answer.
  Copy(part_ == 0 ? entry_->url : StatusLine(*entry_), false);
}

void TCallJournalPage::btnJournalCopyHeadersClick() {
  if (!entry_) return;
  Copy(HeadersText(part_ == 0 ? entry_->request_headers : entry_->response_headers), false);
}

void TCallJournalPage::btnJournalCopyBodyClick() {
  if (!entry_) return;
  const TKeptBody& body = part_ == 0 ? entry_->request_body : entry_->response_body;
  Copy(body.text, body.Cut());
}

void TCallJournalPage::btnJournalCopyCurlClick() {
  if (!entry_) return;
  const TCurlCommand command = CurlCommand(*entry_);
  // A refused call copies nothing; the reason goes to the host's message instead.
  if (command.refusal != TCurlRefusal::None) {
    Host().Messages().ShowMessage(CurlRefusalMessage(command.refusal));
    return;
  }
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(Q(command.line));
  lblJournalEntryStatus_->setText(UiText("Команда curl скопирована в буфер обмена."));
}

// ---- saving --------------------------------------------------------------------

void TCallJournalPage::btnJournalSaveHarClick() {
  // What the list shows, nothing else.
  const TJournalEntries entries = shown_;
  // Nothing to save when no row is shown.
  if (entries.empty()) return;
  // With no chooser set, or the dialog cancelled, the path is empty and nothing is saved; the
  // suggested name comes from the current time.
  const std::string path =
      ChooseHarFile ? ChooseHarFile(DefaultHarFileName(std::chrono::system_clock::now())) : "";
  if (path.empty()) return;
  const bool keep_pins = cbJournalKeepPins_->isChecked();

  // Written on a worker of its own: a journal of large bodies takes a while.
  IPageHost* host = &Host();
  // The result comes back through the host's gate; the wait shown here is hidden there, or in the
  // catch below.
  std::shared_ptr<TCallGate> gate = host->CallGate();
  host->ShowWait();
  // The worker takes copies of the entries, path and flag plus the host pointer, and touches no
  // widget of this page.
  auto work = [entries, path, keep_pins, gate, host] {
    std::string error;
    bool written = false;
    // Any std::exception from writing becomes the error text shown in the message.
    try {
      const std::string har = WriteHar(entries, {keep_pins, FISCORA_VERSION});
      written = WriteFileAtomically(path, har, {keep_pins}, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    // Hides the wait, then reports either success with the count of saved calls or the path and
    // error.
    gate->Post([host, path, written, error, keep_pins, count = entries.size()] {
      host->HideWait();
      host->Messages().ShowMessage(written ? HarSavedMessage(path, count, keep_pins)
                                           : HarNotSavedMessage(path, error));
    });
  };
  try {
    // The thread is detached; if it cannot be started, the wait is hidden and the failure reported
    // at once.
    std::thread(std::move(work)).detach();
  } catch (const std::exception& e) {
    host->HideWait();
    host->Messages().ShowMessage(HarNotSavedMessage(path, e.what()));
  }
}

}  // namespace fiscora
