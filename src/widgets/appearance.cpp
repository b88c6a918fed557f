/*
 * Sets the application's look and draws its icons at run time. ApplyAppearance installs the
 * accessible interfaces, then sets a 14-pixel sans-serif font and the single sheet from
 * StyleSheet, so widgets polished afterwards get those rules. Each icon function paints with
 * antialiasing on its own transparent square pixmap from Canvas and wraps it in a QIcon. They
 * share no state, so they can be called in any order, and each call draws afresh.
 */
#include "widgets/appearance.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include "widgets/accessibility.h"

namespace fiscora::ui {

namespace {

// Every icon starts here: a new QPixmap holds undefined pixels, so it is filled transparent first
// and only the strokes drawn later show.
QPixmap Canvas(int size) {
  QPixmap pm(size, size);
  pm.fill(Qt::transparent);
  return pm;
}

}  // namespace

void ApplyAppearance(QApplication& app) {
  // Installed first, before any window builds its controls; repeated calls do nothing, so each
  // window may make the call too.
  InstallAccessibleInterfaces();
  QFont font(QStringLiteral("Roboto"));
  // A pixel size rather than a point size, so text keeps the same pixel height whatever the
  // screen's dots per inch.
  font.setPixelSize(14);
  font.setStyleHint(QFont::SansSerif);
  app.setFont(font);
  app.setStyleSheet(StyleSheet());
}

// Selectors write the namespace separator as "--", so fiscora--TExpander matches
// fiscora::TExpander. Names after # match object names set in code. [caption="true"] and
// [iconOnly="true"] match dynamic properties, which Qt matches again only when the widget is
// repolished. The QGroupBox QGroupBox rule strips the card look from boxes nested inside a card.
QString StyleSheet() {
  return QStringLiteral(R"(
#frmConfigurator { background: #f1f4f8; }
QWidget { color: #1d2733; font-family: "Roboto"; }
QStackedWidget, QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }
QScrollArea { border: none; }

fiscora--TMessageBox { background: white; }
QDialogButtonBox { dialogbuttonbox-buttons-have-icons: 0; }

#RectangleTop { background: #1f6fd1; border-radius: 5px; }
#lblHeader { color: white; }
#btnMainAction { background: transparent; border: none; border-radius: 24px; }
#btnMainAction:hover { background: rgba(255, 255, 255, 0.14); }
#btnMainAction:pressed { background: rgba(255, 255, 255, 0.26); }

QGroupBox {
  background: white; border: 1px solid #e2e7ee; border-radius: 12px;
  margin-top: 26px; padding: 14px 12px 12px 12px;
}
QGroupBox::title {
  subcontrol-origin: margin; subcontrol-position: top left; left: 6px; top: 2px;
  color: #5b6877; font-weight: bold;
}

QLineEdit, QComboBox {
  background: #f7f9fc; border: 1px solid #cfd8e3; border-radius: 8px;
  min-height: 34px; padding: 0 4px; selection-background-color: #1f6fd1;
}
QLineEdit:focus, QComboBox:focus { border: 2px solid #1f6fd1; padding: 0 3px; background: white; }
QComboBox::drop-down { border: none; width: 14px; subcontrol-position: center right; }
QComboBox::down-arrow { image: url(:/fiscora/arrow-down.svg); width: 10px; height: 10px; }
QComboBox QAbstractItemView {
  background: white; border: 1px solid #cfd8e3; selection-background-color: #e3eefc;
  selection-color: #1d2733; outline: none;
}
#lblPortSeparator { font-weight: bold; color: #5b6877; }

QPushButton {
  background: #1f6fd1; color: white; border: none; border-radius: 10px;
  min-height: 44px; padding: 0 16px; font-weight: bold; font-size: 15px;
}
QPushButton:hover { background: #2a7be0; }
QPushButton:pressed { background: #1758a8; }
QPushButton:disabled { background: #c3cedb; color: #eef2f7; }

#mvMainMenu { background: white; }
#MenuBand { background: #1f6fd1; }
#MenuShadow { background: rgba(0, 0, 0, 0.38); }
QGroupBox QGroupBox { border: none; border-radius: 0; padding: 0; margin-top: 24px; }
QGroupBox QGroupBox::title { left: 0; top: 2px; }
QLabel[caption="true"] { color: #5b6877; }

fiscora--TExpander { background: white; border: 1px solid #e2e7ee; border-radius: 12px; }
fiscora--TExpander > QToolButton {
  background: transparent; border: none; min-height: 44px; padding: 0 8px;
  font-weight: bold; color: #1d2733; text-align: left;
}
fiscora--TExpander > QToolButton:disabled { color: #9aa6b4; }
QToolButton[iconOnly="true"] { background: transparent; border: none; border-radius: 8px; }
QToolButton[iconOnly="true"]:hover { background: #e3eefc; }
QToolButton[iconOnly="true"]:disabled { background: transparent; }

QScrollBar:vertical { background: transparent; width: 8px; margin: 2px 1px; }
QScrollBar::handle:vertical { background: #c3cedb; border-radius: 3px; min-height: 32px; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }

#lbKKMList, #lbOperatorList { background: white; border: 1px solid #e2e7ee; border-radius: 12px; }
#lbNonNullableSums, #lbNonNullableSumsShiftStart {
  background: #f7f9fc; border: 1px solid #e2e7ee; border-radius: 8px; padding: 0 4px;
}

#lbMainMenu { background: white; border: none; outline: none; font-weight: bold; font-size: 15px; }
#lbMainMenu::item { border-bottom: 1px solid #edf0f4; padding-left: 10px; color: #1d2733; }
#lbMainMenu::item:hover { background: #f1f6fd; }
#lbMainMenu::item:selected { background: #e3eefc; color: #1d2733; }
#MenuBottomRow { background: #f7f9fc; border-top: 1px solid #e2e7ee; }
#lblLang { color: #5b6877; font-weight: bold; }
#cbLang { min-height: 30px; }
#btnShareLangFile { background: transparent; border-radius: 8px; min-height: 36px; padding: 0; }
#btnShareLangFile:hover { background: #e3eefc; }
)");
}

QIcon FlagIcon() {
  // A sky-blue disc with a golden sun and rays.
  QPixmap pm = Canvas(64);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x00, 0xaf, 0xca));
  // The disc at (2, 2) with size 60 is centred at (32, 32) on the 64-pixel canvas, which leaves
  // two pixels so its antialiased edge is not clipped.
  p.drawEllipse(QRectF(2, 2, 60, 60));
  QColor gold(0xfe, 0xc5, 0x0c);
  p.setBrush(gold);
  p.drawEllipse(QPointF(32, 28), 9, 9);
  p.setPen(QPen(gold, 2.4, Qt::SolidLine, Qt::RoundCap));
  // Sixteen rays, with a stepping by pi/8 (22.5 degrees) round the full circle. Each ray runs from
  // radius 12 to 16 about the sun's centre (32, 28), three pixels clear of its 9-pixel radius.
  for (int i = 0; i < 16; ++i) {
    qreal a = i * M_PI / 8;
    p.drawLine(QPointF(32 + 12 * qCos(a), 28 + 12 * qSin(a)),
               QPointF(32 + 16 * qCos(a), 28 + 16 * qSin(a)));
  }
  p.setPen(QPen(gold, 3, Qt::SolidLine, Qt::RoundCap));
  // The curve runs from (18, 48) to (46, 48) and bends up towards the control point (32, 40). The
  // brush is cleared before drawing, so the path is only stroked and not filled as a closed shape.
  QPainterPath wings;
  wings.moveTo(18, 48);
  wings.quadTo(32, 40, 46, 48);
  p.setBrush(Qt::NoBrush);
  p.drawPath(wings);
  return QIcon(pm);
}

QIcon CopyIcon() {
  QPixmap pm = Canvas(64);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(kAccent, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::white);
  p.drawRoundedRect(QRectF(10, 6, 32, 38), 6, 6);
  // The second sheet is drawn later and filled white, so it covers the part of the first that it
  // overlaps; the back sheet shows only as an outline round the front one.
  p.drawRoundedRect(QRectF(22, 20, 32, 38), 6, 6);
  return QIcon(pm);
}

QIcon MenuIcon() {
  QPixmap pm = Canvas(48);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
  for (int y : {15, 24, 33}) p.drawLine(QPointF(12, y), QPointF(36, y));
  return QIcon(pm);
}

QIcon BackIcon() {
  QPixmap pm = Canvas(48);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawLine(QPointF(13, 24), QPointF(35, 24));
  // The shaft and both head strokes start at (13, 24). Each head stroke goes 10 right and 10 up or
  // down, a 45-degree barb.
  p.drawLine(QPointF(13, 24), QPointF(23, 14));
  p.drawLine(QPointF(13, 24), QPointF(23, 34));
  return QIcon(pm);
}

QIcon AddIcon(const QColor& colour) {
  QPixmap pm = Canvas(48);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(24, 11), QPointF(24, 37));
  p.drawLine(QPointF(11, 24), QPointF(37, 24));
  return QIcon(pm);
}

QIcon RefreshIcon(const QColor& colour) {
  // A circular arrow, open at the top right, its head pointing along the circle.
  QPixmap pm = Canvas(48);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  const QRectF circle(11, 11, 26, 26);
  // Angles are in sixteenths of a degree, counted counter-clockwise from three o'clock. The arc
  // starts at 60 degrees and sweeps 290, ending at 350, which leaves a 70-degree gap at the top
  // right.
  p.drawArc(circle, 60 * 16, 290 * 16);
  // The arc's start point, at 60 degrees on radius 13 about (24, 24), is roughly (30.5, 12.7). Y
  // is subtracted because screen y grows downwards.
  const QPointF end(24 + 13 * qCos(qDegreesToRadians(60.0)),
                    24 - 13 * qSin(qDegreesToRadians(60.0)));
  p.drawLine(end, end + QPointF(-9, -1));
  p.drawLine(end, end + QPointF(1, 9));
  return QIcon(pm);
}

QIcon DeleteIcon(const QColor& colour) {
  // A waste bin.
  QPixmap pm = Canvas(48);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(colour, 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  // A lid line at y 14 with a three-segment handle rising to y 9. Below it the body narrows from
  // 20 pixels wide at the top to 16 at the bottom, with two slats leaning slightly inwards.
  p.drawLine(QPointF(11, 14), QPointF(37, 14));
  p.drawLine(QPointF(20, 14), QPointF(21, 9));
  p.drawLine(QPointF(21, 9), QPointF(27, 9));
  p.drawLine(QPointF(27, 9), QPointF(28, 14));
  p.drawPolyline(QVector<QPointF>{{14, 18}, {16, 39}, {32, 39}, {34, 18}});
  p.drawLine(QPointF(21, 21), QPointF(21.5, 33));
  p.drawLine(QPointF(27, 21), QPointF(26.5, 33));
  return QIcon(pm);
}

}  // namespace fiscora::ui
