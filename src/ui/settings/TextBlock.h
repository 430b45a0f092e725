#pragma once

#include "ui/settings/SettingsRules.h"
#include "ui/widgets/WrappedLines.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace tamb {

// Text that wraps in full: it takes its natural width up to what it is given and as many lines as
// it needs, never truncated. Lines are set with extra spacing between them; code runs are set in
// the monospaced font. The settings window's paragraphs, footnotes and explanations are all this.
//
// Usage:
//     auto *text = new TextBlock(QStringLiteral("Saved to config.json."), Theme::font(11.5),
//                                Theme::tertiary(), 1.5, parent);
class TextBlock : public QWidget {
    Q_OBJECT

public:
    TextBlock(const QString &text, const QFont &font, const QColor &colour, double lineSpacing = 0,
              QWidget *parent = nullptr);

    // Replaces the text with runs, some of them code.
    void setRuns(const std::vector<TextRun> &runs);
    void setText(const QString &text);
    // What is shown, without any markup.
    QString text() const { return m_text; }
    // The runs shown in the code style.
    QStringList codeRuns() const;
    void setColour(const QColor &colour);
    QColor colour() const { return m_colour; }
    const QFont &font() const { return m_font; }

    // The height of the first line, for lining something up beside it.
    int firstLineHeight() const;
    // The text's lines at a width, for its height and its painting alike.
    WrappedLines lines(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    std::vector<std::pair<int, int>> m_code; // start and length of each code run
    QFont m_font;
    QColor m_colour;
    double m_lineSpacing;
};

} // namespace tamb
