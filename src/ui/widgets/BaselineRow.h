#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace tamb {

// One line of texts, symbols and small buttons of different sizes that share their first text
// baseline, with a fixed spacing between items and at most one flexible space. Texts and symbols
// are painted by the row; buttons stay widgets, placed so that their centred titles sit on the same
// baseline. Symbols stand on the baseline like a capital letter. When the row is narrower than its
// content, its plain texts give way (the widest first) and end in "…": no text pushes a button out.
// A text of digits that is "∞" alone is drawn as the time tag's figure of two loops.
//
// Usage:
//     auto *row = new BaselineRow(7, parent);
//     const int title = row->addText(Theme::font(12), Theme::secondary());
//     row->addStretch();
//     row->addWidget(new LinkButton(QStringLiteral("Stop")));
//     row->setText(title, QStringLiteral("Kept awake until 14:05"));
class BaselineRow : public QWidget {
    Q_OBJECT

public:
    explicit BaselineRow(double spacing, QWidget *parent = nullptr);

    // Each returns the item's number for the setters below.
    int addText(const QFont &font, const QColor &colour, bool tabularDigits = false);
    int addSymbol(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour);
    int addWidget(QWidget *widget);
    void addStretch();

    void setText(int item, const QString &text);
    QString text(int item) const;
    void setColour(int item, const QColor &colour);
    // A hidden item takes no room and no spacing.
    void setItemVisible(int item, bool visible);

    // The baseline's distance from the row's top.
    double baseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    enum class Kind { text, symbol, widget, stretch };
    struct Item {
        Kind kind = Kind::text;
        QString text; // the text, or the symbol's name
        QFont font;
        QColor colour;
        bool tabularDigits = false;
        double symbolSize = 0;
        QFont::Weight weight = QFont::Normal;
        QWidget *widget = nullptr;
        bool visible = true;
    };
    struct Extent {
        double width = 0;
        double ascent = 0;
        double descent = 0;
    };

    Extent extent(const Item &item) const;
    // The items' widths in a row of the given width: their own, less what the texts give way.
    std::vector<double> widths(double width) const;
    // The items' left edges in a row of the given width.
    std::vector<double> positions(double width) const;
    double naturalWidth() const;
    double descent() const;
    void changed();

    double m_spacing;
    std::vector<Item> m_items;
};

} // namespace tamb
