#pragma once

#include "ui/look/EyeGlyph.h"
#include "ui/settings/TextBlock.h"

#include <QString>
#include <QWidget>

namespace tamb {

// The small blocks the settings window is built from, so all its sections share one look. They
// show what they were given and keep nothing; texts are shown as given (the caller has already put
// them in this system's words).

// A titled block: the title (13 px semibold) and, 10 px below, the content.
class SettingsSection : public QWidget {
    Q_OBJECT

public:
    SettingsSection(const QString &title, QWidget *content, QWidget *parent = nullptr);
    QString title() const { return m_title->text(); }
    QWidget *content() const { return m_content; }

private:
    TextBlock *m_title;
    QWidget *m_content;
};

// Body text: 12.5 px, secondary level, 2 px between lines. Shown literally, backticks and all.
class Paragraph : public TextBlock {
    Q_OBJECT

public:
    explicit Paragraph(const QString &text, QWidget *parent = nullptr);
};

// Small print: 11.5 px, tertiary level, 1.5 px between lines. A span in backticks is set in the
// monospaced code style, without the backticks.
class Footnote : public TextBlock {
    Q_OBJECT

public:
    explicit Footnote(const QString &text, QWidget *parent = nullptr);
    void setMarkdown(const QString &text);
};

// A warning box: the exclamation mark in amber beside a title, a text and an accessory (a button),
// inside a thin amber border, across the whole width it is offered.
class Callout : public QWidget {
    Q_OBJECT

public:
    Callout(const QString &title, const QString &text, QWidget *accessory, QWidget *parent = nullptr);
    QString title() const { return m_title->text(); }
    void setTitle(const QString &title) { m_title->setText(title); }
    QString text() const { return m_text->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TextBlock *m_title;
    TextBlock *m_text;
};

// One condition: a symbol in a 16 px column, lined up with the first line of the text beside it.
class RuleLine : public QWidget {
    Q_OBJECT

public:
    RuleLine(const QString &symbol, const QString &text, QWidget *parent = nullptr);
    QString symbol() const { return m_symbol; }
    QString text() const { return m_text->text(); }

private:
    QString m_symbol;
    TextBlock *m_text;
};

// One card of the icon legend: the eye in a mood, a title and a detail on a quiet wash.
class EyeCard : public QWidget {
    Q_OBJECT

public:
    EyeCard(EyeGlyph::Mood mood, const QString &title, const QString &detail, QWidget *parent = nullptr);
    EyeGlyph::Mood mood() const { return m_mood; }
    QColor eyeColour() const;
    QString title() const { return m_title->text(); }
    QString detail() const { return m_detail->text(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    EyeGlyph::Mood m_mood;
    TextBlock *m_title;
    TextBlock *m_detail;
};

// A sample time mark (its text with equal-width digits, after an optional symbol) in the tertiary
// level at 11.5 px, and its explanation at 12.5 px in the secondary level, on one baseline.
class MarkLine : public QWidget {
    Q_OBJECT

public:
    MarkLine(const QString &detail, const QString &markText, const QString &markSymbol = {}, QWidget *parent = nullptr);
    QString detail() const { return m_detail; }
    QString markText() const { return m_markText; }
    QString markSymbol() const { return m_markSymbol; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double markWidth() const;

    QString m_detail;
    QString m_markText;
    QString m_markSymbol;
};

// The content of "Reading the tray icon": the three moods of the eye and the two time marks.
QWidget *makeIconLegend(QWidget *parent = nullptr);

} // namespace tamb
