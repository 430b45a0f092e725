#pragma once

#include "ui/widgets/HoverButton.h"

namespace tamb {

// A footer button: a symbol (11.5 px medium) and an optional title (11.5 px) 5 px apart, padded
// 7 px left and right, 22 px high. Its content is primary while active or hovered, else
// secondary; only an active button has the washHover background (radius 6).
//
// Usage:
//     auto *keepAwake = new FooterButton(QStringLiteral("eye"), QStringLiteral("Keep awake…"), parent);
//     keepAwake->setActive(navigation.keepAwakeOpen());
//     auto *gear = new FooterButton(QStringLiteral("gearshape"), {}, parent);
class FooterButton : public HoverButton {
    Q_OBJECT

public:
    FooterButton(const QString &symbol, const QString &title = {}, QWidget *parent = nullptr);

    bool active() const { return m_active; }
    void setActive(bool active);

    QColor contentColour() const;
    // The background now: washHover while active, else transparent.
    QColor backgroundColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    bool m_active = false;
};

} // namespace tamb
