#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace tamb {

// One symbol as a widget, sized to the symbol and drawn centred: for layouts that put a pictogram
// beside a label.
//
// Usage:
//     auto *plug = new SymbolView(QStringLiteral("powerplug.portrait"), 11, QFont::Medium,
//                                 Theme::secondary(), parent);
//     plug->setToolTip(QStringLiteral("On AC power"));
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString &name, double pixelSize, QFont::Weight weight, const QColor &colour,
               QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QColor colour() const { return m_colour; }
    void setColour(const QColor &colour);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    double m_pixelSize;
    QFont::Weight m_weight;
    QColor m_colour;
};

} // namespace tamb
