#pragma once

#include "ui/widgets/HoverButton.h"

namespace tamb {

// A quiet text button: an optional symbol (10 px medium) 4 px before the title (11.5 px medium),
// secondary level, primary while the pointer is over it; tertiary while disabled.
//
// Usage:
//     auto *copy = new LinkButton(QStringLiteral("Copy"), QStringLiteral("doc.on.doc"), parent);
//     connect(copy, &QAbstractButton::clicked, this, &DetailPage::copy);
class LinkButton : public HoverButton {
    Q_OBJECT

public:
    explicit LinkButton(const QString &title, const QString &symbol = {}, QWidget *parent = nullptr);

    QString symbol() const { return m_symbol; }
    // The colour the content is drawn in now.
    QColor contentColour() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
};

} // namespace tamb
