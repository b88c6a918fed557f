/*
 * Puts a search line above a list whose rows a private delegate paints as a bold text, an optional
 * grey detail line and an optional chevron. SetRow stores the detail under a custom role that both
 * the delegate and ApplyFilter read, and joins text and detail into the row's accessible text.
 * Each edit of the search text reruns ApplyFilter, which hides the rows matching neither part.
 * Rows added later stay shown until the filter runs again. RetranslateUi sets the prompt and names
 * the clear button.
 */
#include "widgets/search_list.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "widgets/ui_text.h"

namespace fiscora {

namespace {

// Every row reports this height from sizeHint, whatever its content.
constexpr int kRowHeight = 64;
// The role for the detail line, one past Qt::UserRole so it stays clear of Qt's own roles.
constexpr int kDetailRole = Qt::UserRole + 1;

// Paints a row: the text in bold, the detail line under it in grey, a chevron.
class TDetailRowDelegate : public QStyledItemDelegate {
 public:
  TDetailRowDelegate(bool chevrons, QObject* parent)
      : QStyledItemDelegate(parent), chevrons_(chevrons) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kRowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    // save and restore keep font, pen and render hints from leaking into the next row painted.
    p->save();
    const QRect r = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    p->fillRect(r, selected ? QColor(0xe3, 0xee, 0xfc) : QColor(Qt::white));
    p->setPen(QColor(0xed, 0xf0, 0xf4));
    p->drawLine(r.bottomLeft(), r.bottomRight());

    // The right margin: 28 pixels leaves room for the chevron drawn near the right edge, 12 pixels
    // when there is none.
    const int right = chevrons_ ? 28 : 12;
    const QString detail = index.data(kDetailRole).toString();
    QFont font = option.font;
    font.setBold(true);
    font.setPixelSize(15);
    p->setFont(font);
    p->setPen(QColor(0x1d, 0x27, 0x33));
    // With a detail, the text takes a 22-high band starting 10 below the top, and the detail a
    // 20-high band 2 below it. For a row at top 0 the text spans 10 to 31 and the detail 33 to 52.
    // Without a detail the text centres in the whole 64-high row.
    const QRect text_rect(r.left() + 14, r.top() + (detail.isEmpty() ? 0 : 10),
                          r.width() - 14 - right, detail.isEmpty() ? r.height() : 22);
    // Elided at the right, so a long text stops at the margin instead of running under the
    // chevron.
    p->drawText(text_rect, Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(),
                                              Qt::ElideRight, text_rect.width()));
    if (!detail.isEmpty()) {
      font.setBold(false);
      font.setPixelSize(13);
      p->setFont(font);
      p->setPen(QColor(0x5b, 0x68, 0x77));
      const QRect detail_rect(text_rect.left(), text_rect.bottom() + 2, text_rect.width(), 20);
      p->drawText(detail_rect, Qt::AlignLeft | Qt::AlignVCenter,
                  QFontMetrics(font).elidedText(detail, Qt::ElideRight, detail_rect.width()));
    }
    if (chevrons_) {
      p->setRenderHint(QPainter::Antialiasing);
      p->setPen(QPen(QColor(0x9a, 0xa6, 0xb4), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      // The tip sits 13 pixels left of the right edge, and the arms 6 pixels above and below the
      // row's centre.
      const QPointF c(r.right() - 16, r.center().y());
      p->drawPolyline(QVector<QPointF>{c + QPointF(-3, -6), c + QPointF(3, 0), c + QPointF(-3, 6)});
    }
    p->restore();
  }

 private:
  bool chevrons_;
};

}  // namespace

TSearchList::TSearchList(const char* list_name, bool chevrons, QWidget* parent) : QWidget(parent) {
  // Object names come from list_name: the box gets "Box" appended, the search line "Search", and
  // the list the name alone.
  setObjectName(QString::fromLatin1(list_name) + QStringLiteral("Box"));
  search_ = new QLineEdit(this);
  search_->setObjectName(QString::fromLatin1(list_name) + QStringLiteral("Search"));
  search_->setClearButtonEnabled(true);
  list_ = new QListWidget(this);
  list_->setObjectName(QString::fromLatin1(list_name));
  list_->setUniformItemSizes(true);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The delegate's parent is the list, which deletes it along with itself.
  list_->setItemDelegate(new TDetailRowDelegate(chevrons, list_));

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  layout->addWidget(search_);
  layout->addWidget(list_, 1);

  connect(search_, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  RetranslateUi();
}

void TSearchList::SetRow(QListWidgetItem* item, const QString& text, const QString& detail) {
  item->setText(text);
  item->setData(kDetailRole, detail);
  // The accessible text joins text and detail with a comma, so "A" and "B" give "A, B". With no
  // detail it is the text alone.
  item->setData(Qt::AccessibleTextRole,
                detail.isEmpty() ? text : text + QStringLiteral(", ") + detail);
}

QString TSearchList::Detail(const QListWidgetItem* item) {
  return item->data(kDetailRole).toString();
}

void TSearchList::ApplyFilter() {
  const QString filter = search_->text();
  for (int i = 0; i < list_->count(); ++i) {
    QListWidgetItem* item = list_->item(i);
    // A case-insensitive substring test on both text and detail. An empty filter shows every row.
    const bool shown = filter.isEmpty() || item->text().contains(filter, Qt::CaseInsensitive) ||
                       Detail(item).contains(filter, Qt::CaseInsensitive);
    // A row whose hidden state already matches is left alone, so refiltering touches only the rows
    // that change.
    if (item->isHidden() == shown) item->setHidden(!shown);
  }
}

void TSearchList::RetranslateUi() {
  search_->setPlaceholderText(UiText("Поиск"));
  // The accessible name follows the prompt, so a screen reader can name the box while it is empty.
  search_->setAccessibleName(search_->placeholderText());
  // The box's own clear button shows only an icon.
  for (QAbstractButton* clear : search_->findChildren<QAbstractButton*>()) {
    // The tooltip doubles as the accessible name, and both are set again on each language change.
    clear->setToolTip(UiText("Очистить поиск"));
    clear->setAccessibleName(clear->toolTip());
  }
}

}  // namespace fiscora
