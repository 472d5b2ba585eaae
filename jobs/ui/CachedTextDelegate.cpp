/*
 * Paints one-line cells from text layouts kept between repaints. paint() fills in the style
 * option, leaves cells with other content to the base class, and asks LaidOut() for the text's
 * layout; a text that does not fit its width goes to the base class too. The cache and its font
 * are mutable because painting is const, and both are touched only in LaidOut().
 */
#include "jobs/ui/CachedTextDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <cmath>

namespace {

// An option may come without a widget; the application's style then stands in.
const QStyle* StyleOf(const QStyleOptionViewItem& option) {
    return option.widget ? option.widget->style() : QApplication::style();
}

// The standard delegate's text option for a one-line cell.
QTextOption TextOption(const QStyleOptionViewItem& option) {
    QTextOption textOption;
    // Breaks only where the text itself holds a break, so a long text stays on one line and shows
    // up as too wide instead of wrapping.
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));
    return textOption;
}

bool IsOneLine(const QString& text) {
    return !text.contains(QLatin1Char('\n')) && !text.contains(QChar::LineSeparator);
}

}  // namespace

CachedTextDelegate::CachedTextDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

CachedTextDelegate::~CachedTextDelegate() = default;

const CachedTextDelegate::Laid& CachedTextDelegate::LaidOut(const QStyleOptionViewItem& option,
                                                            int width) const {
    constexpr qsizetype kMostKept = 1024;
    // The font is not part of the key, so a change of font must empty the whole cache, or texts
    // would be drawn with glyphs of the former font.
    if (option.font != m_font || m_laid.size() >= kMostKept) {
        m_laid.clear();
        m_font = option.font;
    }
    // A left-aligned, vertically centred "Total" in 120 pixels, read left to right, gets the key
    // "120 129 0 Total". The text comes last, so spaces in it cannot be confused with the
    // separators.
    const QString key = QString::number(width) + QLatin1Char(' ') +
                        QString::number(int(option.displayAlignment)) + QLatin1Char(' ') +
                        QString::number(int(option.direction)) + QLatin1Char(' ') + option.text;
    // A miss inserts an entry whose null layout marks it as still to be filled. The reference
    // holds only until the next insertion or clearing, so callers must use it before they call
    // again.
    Laid& laid = m_laid[key];
    if (laid.layout)
        return laid;
    // Laid out as the standard delegate lays out a line it draws, with the glyphs kept.
    laid.layout = std::make_shared<QTextLayout>(option.text, option.font);
    QTextLayout& layout = *laid.layout;
    layout.setTextOption(TextOption(option));
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    qreal natural = 0.0;
    if (line.isValid()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, 0));
        natural = line.naturalTextWidth();
    }
    // A valid second line means that the first did not take the whole text.
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    laid.height = layout.boundingRect().size().toSize().height();
    // A text 130 wide in a width of 120 does not fit. That answer is kept as well, so the next
    // repaint goes to the standard delegate without measuring again.
    laid.fits = oneLine && natural <= width;
    return laid;
}

void CachedTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    constexpr auto kOther = QStyleOptionViewItem::HasCheckIndicator |
                            QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::WrapText;
    if ((opt.features & kOther) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing)) ||
        !IsOneLine(opt.text)) {
        // Passes the caller's option, not opt, because the base class fills in its own copy from
        // the index.
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QStyle* style = StyleOf(opt);
    // A style margin of 2 gives 3 on each side, so a cell 100 wide leaves 94 for the text.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, opt.widget) + 1;
    const QRect textRect = opt.rect.adjusted(margin, 0, -margin, 0);
    // Stays null for an empty text, which then gets only its background panel.
    const Laid* laid = nullptr;
    if (!opt.text.isEmpty()) {
        laid = &LaidOut(opt, textRect.width());
        if (!laid->fits) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
    }

    // As the style draws an item view item without icon, check box or focus frame.
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, opt.widget);
    if (laid) {
        QPalette::ColorGroup group =
            opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected
                                                     ? QPalette::HighlightedText
                                                     : QPalette::Text));
        const QRect lineRect = QStyle::alignedRect(Qt::LayoutDirectionAuto, opt.displayAlignment,
                                                   QSize(textRect.width(), laid->height), textRect);
        laid->layout->draw(painter, QPointF(textRect.x(), lineRect.top()));
    }
    painter->restore();
}
