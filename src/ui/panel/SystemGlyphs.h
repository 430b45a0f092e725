#pragma once

#include "ui/panel/PanelTexts.h"

#include <QWidget>

#include <vector>

namespace tamb {

class Controller;

// The header's three small glyphs for heat, power and the companion connection, each with its
// tooltip. Follows the controller's thermal, power and connection signals.
class SystemGlyphs : public QWidget {
    Q_OBJECT

public:
    explicit SystemGlyphs(const Controller &controller, QWidget *parent = nullptr);

    const std::vector<SystemGlyph> &glyphs() const { return m_glyphs; }
    // The tooltip at a point of the widget; empty between glyphs.
    QString tooltipAt(QPointF point) const;

    QSize sizeHint() const override;

public Q_SLOTS:
    void refresh();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Placed {
        QRectF symbol;
        QRectF text;
        QRectF whole;
    };
    std::vector<Placed> place() const;

    const Controller &m_controller;
    std::vector<SystemGlyph> m_glyphs;
};

} // namespace tamb
