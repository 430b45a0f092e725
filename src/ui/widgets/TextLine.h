#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tamb {

// One line of text in a font and colour, cut at its tail with "…" when the space is short. Its
// natural width is the whole text, its smallest width nothing, so a row can squeeze it.
//
// Usage:
//     auto *title = new TextLine(Theme::font(14, QFont::DemiBold), Theme::primary(), this);
//     title->setText(QStringLiteral("Awake"));
class TextLine : public QWidget {
    Q_OBJECT

public:
    TextLine(const QFont &font, const QColor &colour, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    void setColour(const QColor &colour);

    // The distance from the top of the widget to the text's baseline.
    int baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    QColor m_colour;
};

} // namespace tamb
