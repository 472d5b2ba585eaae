#pragma once
// An item delegate for views of one-line texts that change now and then and are painted often
// (the record table): it draws what the standard delegate draws, but keeps each cell's text laid
// out, so a repaint draws the kept glyphs instead of shaping and measuring the text again. A
// cell the kept layout cannot draw as the standard delegate would (an icon, a check box, the
// focus frame, text that must be elided or wrapped) is left to the standard delegate.

#include <QFont>
#include <QHash>
#include <QStyledItemDelegate>
#include <memory>

class QTextLayout;

class CachedTextDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CachedTextDelegate(QObject* parent = nullptr);
    ~CachedTextDelegate() override;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    // A text laid out for a width, font and alignment.
    struct Laid {
        std::shared_ptr<QTextLayout> layout;
        int height = 0;     // of the laid-out line, as the standard delegate rounds it
        bool fits = false;  // the text fits the width without eliding
    };
    const Laid& LaidOut(const QStyleOptionViewItem& option, int width) const;

    // By text, width, alignment and font: cells show the same names and numbers again and
    // again. Emptied when it reaches a thousand texts, so it stays small.
    mutable QHash<QString, Laid> m_laid;
    mutable QFont m_font;
};
