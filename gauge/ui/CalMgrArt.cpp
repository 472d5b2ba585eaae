/*
 * Paints record icons, pictures and drag cursors in code, without image files. RecordIcon, Picture
 * and Cursor each start from a transparent pixmap, choose by id and call small shape helpers, most
 * of which draw inside a given rectangle. Marks standing on a list or on the dialog get their
 * shade from the palette at the moment of the call, and nothing is cached here, so after a palette
 * change the caller has to ask for them again. Shapes that bring their own background use fixed
 * colours.
 */
#include "gauge/ui/CalMgrArt.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPolygon>

#include "gauge/CalMgrModel.h"
#include "platform/ui/TextShade.h"

namespace calmgrart {

namespace {

// The marks on the lists and between them stand on the dialog's own colours, light or dark: their
// red, blue and green are drawn as they are on a light palette and in a shade that stands out as
// a mark on a dark one, and the grey of a copied record is the list's text colour.
const QColor kRed(230, 40, 40);
const QColor kBlue(40, 120, 220);

// A mark's colour where it stands: a record image on its list, a picture on the dialog.
QColor OnList(const QColor& mark) {
    // Base is the background of lists and Window that of dialogs, so one mark may get two shades.
    // Use the function that fits the place where the mark will stand.
    return MarkShade(mark, QGuiApplication::palette(), QPalette::Base);
}
QColor OnDialog(const QColor& mark) {
    return MarkShade(mark, QGuiApplication::palette(), QPalette::Window);
}

QPixmap Blank(int w, int h) {
    QPixmap p(w, h);
    p.fill(Qt::transparent);
    return p;
}

void Circle(QPainter& p, const QColor& fill) {
    p.setPen(QPen(fill.darker(150), 1));
    p.setBrush(fill);
    p.drawEllipse(2, 2, 11, 11);
}

// Works from the rectangle's integer centre. For the 10-pixel square at 3,3 the edges are 3 and
// 12, and the centre is 7, since 15 / 2 rounds down.
void Plus(QPainter& p, const QColor& c, QRect r) {
    p.setPen(QPen(c, 3));
    p.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
    p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
}

void Cross(QPainter& p, const QColor& c, QRect r) {
    p.setPen(QPen(c, 3));
    p.drawLine(r.topLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomLeft());
}

// The stem and dot keep fixed distances from the edges, so the rectangle must be tall enough. For
// the 14-pixel square at 1,1 the stem runs from row 5 to row 10 and the dot sits at row 12.
void Exclamation(QPainter& p, QRect r) {
    QPolygon tri;
    tri << QPoint(r.center().x(), r.top()) << r.bottomRight() << r.bottomLeft();
    p.setPen(QPen(QColor(120, 90, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawPolygon(tri);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(r.center().x(), r.top() + 4, r.center().x(), r.bottom() - 4);
    p.drawPoint(r.center().x(), r.bottom() - 2);
}

const QColor kNoEntryRed(200, 0, 0);

void NoEntry(QPainter& p, QRect r, const QColor& ring = kNoEntryRed) {
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::white);
    p.drawEllipse(r);
    // The slash starts two pixels inside the corners so that it stays near the ring: in the
    // 12-pixel square at 2,2 it goes from 4,4 to 11,11.
    p.drawLine(r.topLeft() + QPoint(2, 2), r.bottomRight() - QPoint(2, 2));
}

void Bin(QPainter& p, bool lit) {
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(lit ? QColor(255, 230, 120) : QColor(200, 200, 200));
    p.drawRect(5, 7, 14, 15);
    p.drawRect(3, 4, 18, 3);
    p.drawRect(9, 2, 6, 2);
    // Three ribs, at x = 9, 12 and 15, inside the body drawn from x = 5 to 19.
    for (int x = 9; x <= 15; x += 3)
        p.drawLine(x, 9, x, 20);
}

QPixmap Arrow() {
    QPixmap pm = Blank(32, 32);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPolygon arrow;
    // The tip is at 0,0, which Cursor() uses as the hot spot; moving the shape means moving that
    // too. It reaches x = 11 at most, leaving the columns from 14 on free for the badge.
    arrow << QPoint(0, 0) << QPoint(0, 16) << QPoint(4, 12) << QPoint(7, 19) << QPoint(9, 18)
          << QPoint(6, 11) << QPoint(11, 11);
    p.setPen(Qt::black);
    p.setBrush(Qt::white);
    p.drawPolygon(arrow);
    return pm;
}

}  // namespace

QIcon RecordIcon(int image) {
    QPixmap pm = Blank(16, 16);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect r(3, 3, 10, 10);
    switch (image) {
        case calmgr::kImageComputer:
            Circle(p, OnList(kBlue));
            break;
        case calmgr::kImageGauge:
            p.setPen(QPen(OnList(QColor(0, 150, 0)), 3));
            p.drawLine(3, 8, 7, 12);
            p.drawLine(7, 12, 13, 3);
            break;
        case calmgr::kImageNew:
            Plus(p, OnList(kBlue), r);
            break;
        case calmgr::kImageCopied:
            p.setPen(QPen(QGuiApplication::palette().color(QPalette::Text), 3));
            p.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
            break;
        case calmgr::kImageDelete:
            Cross(p, OnList(kRed), r);
            break;
        case calmgr::kImageUnusable:
            NoEntry(p, QRect(2, 2, 12, 12), OnList(kNoEntryRed));
            break;
        case calmgr::kImageSeparator:
            Exclamation(p, QRect(1, 1, 14, 14));
            break;
        // An unknown image gives a fully transparent icon, not a null one.
        default:
            break;
    }
    return QIcon(pm);
}

QPixmap Picture(int id) {
    QPixmap pm = Blank(24, 24);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
        case calmgr::kPictureBin:
            Bin(p, false);
            break;
        case calmgr::kPictureBinLit:
            Bin(p, true);
            break;
        case calmgr::kPictureBinRefused:
            Bin(p, false);
            // Painted after the bin so that the sign covers its lower right part. The ring's outer
            // edge just reaches the border of the 24-pixel picture.
            NoEntry(p, QRect(8, 8, 15, 15), OnDialog(kNoEntryRed));
            break;
        case calmgr::kPictureEqual:
            p.setPen(QPen(OnDialog(QColor(0, 170, 0)), 4));
            p.drawLine(4, 8, 20, 8);
            p.drawLine(4, 16, 20, 16);
            break;
        case calmgr::kPictureNotEqual:
            p.setPen(QPen(OnDialog(kRed), 4));
            p.drawLine(4, 8, 20, 8);
            p.drawLine(4, 16, 20, 16);
            // The stroke passes through 12,12, the middle of the picture and of the gap between
            // the bars.
            p.drawLine(16, 3, 8, 21);
            break;
        case 9860:  // the computer
            p.setPen(QPen(QColor(50, 50, 50), 1));
            p.setBrush(QColor(120, 170, 230));
            p.drawRect(3, 3, 18, 12);
            p.drawRect(8, 17, 8, 3);
            break;
        case 9861:  // the gauge
            p.setPen(QPen(QColor(50, 50, 50), 1));
            p.setBrush(QColor(230, 200, 90));
            p.drawRoundedRect(6, 2, 12, 20, 3, 3);
            p.setBrush(QColor(60, 120, 60));
            p.drawRect(8, 5, 8, 6);
            break;
        default:
            break;
    }
    return pm;
}

QCursor Cursor(int id) {
    // This cursor is the sign alone, without the arrow, so its hot spot is the centre of the ring:
    // 4 + 24 / 2 = 16.
    if (id == calmgr::kCursorNoDrop) {
        QPixmap sign = Blank(32, 32);
        QPainter q(&sign);
        q.setRenderHint(QPainter::Antialiasing);
        NoEntry(q, QRect(4, 4, 24, 24));
        q.end();
        return QCursor(sign, 16, 16);
    }
    QPixmap pm = Arrow();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRect badge(14, 14, 16, 16);
    switch (id) {
        case calmgr::kCursorDragging:
            p.setPen(Qt::black);
            p.setBrush(Qt::white);
            p.drawRect(16, 14, 11, 14);
            p.drawLine(18, 18, 25, 18);
            p.drawLine(18, 22, 25, 22);
            break;
        case calmgr::kCursorWarning:
            Exclamation(p, badge);
            break;
        case calmgr::kCursorCopy:
            p.setPen(Qt::NoPen);
            // The badge brings its own white ground, so kBlue is used as it is and not shaded for
            // the palette. The plus is drawn three pixels inside it, from 17 to 26.
            p.setBrush(Qt::white);
            p.drawRect(badge);
            Plus(p, kBlue, badge.adjusted(3, 3, -3, -3));
            break;
        // An unknown id leaves the plain arrow.
        default:
            break;
    }
    // Painting has to end before the pixmap is handed to the cursor.
    p.end();
    return QCursor(pm, 0, 0);
}

}  // namespace calmgrart
