#pragma once

#include "ui/widgets/HoverButton.h"

namespace tamb {

// The one strong button: a black title (11.5 px semibold) on a white capsule, 88 % opaque, fully
// opaque while the pointer is over it; padded 12 px left and right, 4 px top and bottom.
//
// Usage:
//     auto *start = new SolidButton(QStringLiteral("Start"), parent);
//     connect(start, &QAbstractButton::clicked, this, &Drawer::start);
class SolidButton : public HoverButton {
    Q_OBJECT

public:
    explicit SolidButton(const QString &title, QWidget *parent = nullptr);

    // The capsule's opacity now.
    double fillOpacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace tamb
