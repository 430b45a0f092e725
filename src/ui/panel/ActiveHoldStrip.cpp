/*
 * Shows a running manual hold as one baseline row (eye symbol, title, time left, "+30m", "Stop")
 * with a thin bar under it. refresh() asks the controller for the hold, turns its start, end and
 * the controller's now into a StripContent, fills the row from it and keeps it in m_content.
 * sizeHint() and paintEvent() read only m_content, so refresh() must store it before it updates
 * the geometry. The row sits at the top at its hinted height, and the bar is drawn barGap below
 * it.
 */
#include "ui/panel/ActiveHoldStrip.h"

#include "app/Controller.h"
#include "ui/look/Theme.h"
#include "ui/widgets/BaselineRow.h"
#include "ui/widgets/LinkButton.h"

#include <QPainter>

namespace tamb {

namespace {

constexpr double rowSpacing = 6;
// The strip's height is the row's plus barGap plus barHeight: a row 16 px tall gives 16 + 7 + 2 =
// 25.
constexpr double barGap = 7;
constexpr double barHeight = 2;
// Multiplies whatever alpha Theme::primary() carries, so the filled part is dimmer than the
// primary text.
constexpr double barOpacity = 0.7;

} // namespace

ActiveHoldStrip::ActiveHoldStrip(Controller &controller, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    m_row = new BaselineRow(rowSpacing, this);
    m_row->addSymbol(QStringLiteral("eye"), 10, QFont::DemiBold, Theme::primary());
    m_title = m_row->addText(Theme::font(12, QFont::Medium), Theme::primary());
    m_timeLeft = m_row->addText(Theme::font(11), Theme::tertiary(), true);
    m_row->addStretch();
    m_extend = new LinkButton(QStringLiteral("+30m"));
    // Kept so refresh() can hide "+30m" when the content offers no extension.
    m_extendItem = m_row->addWidget(m_extend);
    m_stop = new LinkButton(QStringLiteral("Stop"));
    m_row->addWidget(m_stop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    connect(m_extend, &QAbstractButton::clicked, this, [this] { m_controller.extendManualHold(KeepAwake::extension); });
    connect(m_stop, &QAbstractButton::clicked, this, [this] { m_controller.cancelManualHold(); });
    // A hold starts, moves or ends with a store change; one that runs out changes the decision.
    connect(&controller, &Controller::storeChanged, this, &ActiveHoldStrip::refresh);
    connect(&controller, &Controller::decisionChanged, this, &ActiveHoldStrip::refresh);

    // Fills the strip at once, so one made while a hold already runs shows it without waiting for
    // a signal.
    refresh();
}

void ActiveHoldStrip::refresh()
{
    const std::optional<Controller::ManualHoldSpan> hold = m_controller.manualHold();
    // Lets refresh() tell when the hold appears or disappears; only then does the size hint change
    // between 0×0 and row plus bar.
    const bool wasPresent = m_content.has_value();
    if (hold) {
        m_content = KeepAwake::stripContent(hold->since, hold->until, m_controller.now());
        m_row->setText(m_title, QString::fromStdString(m_content->title));
        // With no time left the text is emptied and, on the next line, the item is hidden too.
        m_row->setText(m_timeLeft, QString::fromStdString(m_content->timeLeft.value_or(std::string())));
        m_row->setItemVisible(m_timeLeft, m_content->timeLeft.has_value());
        m_row->setItemVisible(m_extendItem, m_content->offersExtension);
    } else {
        m_content.reset();
    }
    m_row->setVisible(hold.has_value());
    placeRow();
    if (wasPresent != m_content.has_value())
        updateGeometry();
    update();
}

void ActiveHoldStrip::placeRow()
{
    // The row spans the full width at its own hinted height; the bar is painted in the space below
    // it.
    m_row->setGeometry(0, 0, width(), m_row->sizeHint().height());
}

void ActiveHoldStrip::resizeEvent(QResizeEvent *)
{
    placeRow();
}

QSize ActiveHoldStrip::sizeHint() const
{
    // With no hold the strip asks for no room at all.
    if (!m_content)
        return {0, 0};
    const QSize row = m_row->sizeHint();
    return {row.width(), int(row.height() + barGap + barHeight)};
}

QSize ActiveHoldStrip::minimumSizeHint() const
{
    // Equal to sizeHint(), so a layout can't squeeze the bar out from under the row.
    return sizeHint();
}

void ActiveHoldStrip::paintEvent(QPaintEvent *)
{
    if (!m_content)
        return;
    const QSize row = m_row->sizeHint();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track(0, row.height() + barGap, width(), barHeight);
    const double radius = barHeight / 2;
    painter.setBrush(Theme::wash());
    painter.drawRoundedRect(track, radius, radius);
    QColor fill = Theme::primary();
    fill.setAlphaF(float(fill.alphaF() * barOpacity));
    painter.setBrush(fill);
    // Filled width is width × fraction: 340 px wide at fraction 0.25 draws 85 px.
    painter.drawRoundedRect(QRectF(track.topLeft(), QSizeF(track.width() * m_content->fraction, barHeight)), radius,
                            radius);
}

} // namespace tamb
