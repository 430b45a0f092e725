#pragma once

#include "ui/widgets/WrappedLines.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <optional>

namespace tamb {

// Text that wraps to its full height at the width it is given, in a font and colour, optionally in
// at most a number of lines (the last one of a longer text ends in "…"). Its height and what it
// paints are the same lines (WrappedLines), so no line is ever cut. The text is selectable with the
// mouse and copied with the keyboard's copy keys or from its context menu.
//
// Usage:
//     auto *value = new WrappingText(QStringLiteral("~/src/acme"), Theme::font(11.5), Theme::secondary());
//     grid->addWidget(value, row, 1, Qt::AlignTop);
class WrappingText : public QWidget {
    Q_OBJECT

public:
    WrappingText(const QString &text, const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    // The text as given; lines().text() is what is shown.
    const QString &text() const { return m_text; }
    void setMaxLines(int lines);
    // The lines at the widget's width, as painted.
    const WrappedLines &lines() const { return linesAt(width()); }
    QString selectedText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    const WrappedLines &linesAt(int width) const;
    void select(int anchor, int cursor);
    void copy() const;

    QString m_text;
    QColor m_colour;
    int m_maxLines = 0;
    int m_anchor = 0;
    int m_cursor = 0;
    mutable std::optional<WrappedLines> m_lines;
    mutable int m_linesWidth = -1;
};

} // namespace tamb
