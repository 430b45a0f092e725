/*
 * Drawer for starting a manual hold: a heading with the chosen duration and its end time, a step
 * slider over the hold's stops for the current power source, and Cancel and Start buttons. Every
 * slider write is stored as a preference and then read back by refresh. refresh clamps it to the
 * current stop count and works out the shown stop and heading again, so the stored preference
 * alone decides the position. Start hands the stop from the last refresh to the controller and
 * closes the drawer through the navigation; Cancel only closes it.
 */
#include "ui/panel/KeepAwakeDrawer.h"

#include "app/Controller.h"
#include "core/Policy.h"
#include "ui/look/Theme.h"
#include "ui/panel/PanelNavigation.h"
#include "ui/panel/StepSlider.h"
#include "ui/widgets/BaselineRow.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/SolidButton.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QPainter>

namespace tamb {

namespace {

constexpr int padding = 12;
constexpr int rowSpacing = 10;
constexpr double headingSpacing = 7;
constexpr double cornerRadius = 9;

} // namespace

KeepAwakeDrawer::KeepAwakeDrawer(Controller &controller, PanelNavigation &navigation, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_navigation(navigation)
{
    m_heading = new BaselineRow(headingSpacing);
    // addText returns an index that setText and text take later to reach that part.
    const int title = m_heading->addText(Theme::font(12), Theme::secondary());
    m_heading->setText(title, QStringLiteral("Keep awake for"));
    // The duration and end parts are kept by index so refresh can rewrite them and heading() can
    // read them.
    m_duration = m_heading->addText(Theme::font(13, QFont::DemiBold), Theme::primary(), true);
    m_heading->addStretch();
    m_end = m_heading->addText(Theme::font(11), Theme::tertiary(), true);

    m_slider = new StepSlider;
    m_cancel = new LinkButton(QStringLiteral("Cancel"));
    m_start = new SolidButton(QStringLiteral("Start"));

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_cancel, 0, Qt::AlignVCenter);
    buttons->addStretch();
    buttons->addWidget(m_start, 0, Qt::AlignVCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    layout->setSpacing(rowSpacing);
    layout->addWidget(m_heading);
    layout->addWidget(m_slider);
    layout->addLayout(buttons);

    connect(m_slider, &StepSlider::indexWritten, this, &KeepAwakeDrawer::store);
    connect(m_cancel, &QAbstractButton::clicked, this, &KeepAwakeDrawer::close);
    connect(m_start, &QAbstractButton::clicked, this, &KeepAwakeDrawer::start);
    // The stops depend on being on AC, so a power change recounts the slider, clamps the stored
    // index again and rewrites the heading.
    connect(&controller, &Controller::onACChanged, this, &KeepAwakeDrawer::refresh);

    refresh();
}

int KeepAwakeDrawer::storedIndex() const
{
    return m_controller.preference(KeepAwake::manualHoldStopKey, KeepAwake::defaultStopIndex);
}

int KeepAwakeDrawer::shownIndex() const
{
    return m_slider->index();
}

KeepAwake::DrawerHeading KeepAwakeDrawer::heading() const
{
    return {m_heading->text(m_duration).toStdString(), m_heading->text(m_end).toStdString()};
}

void KeepAwakeDrawer::refresh()
{
    const auto stops = ManualHold::stops(m_controller.onAC());
    const int stored = storedIndex();
    // The stop comes from the stored index as read, while the slider gets the clamped one.
    m_shownStop = KeepAwake::chosenStop(stops, stored);
    // The count is set before the index, so the index is given against the new number of stops.
    m_slider->setCount(int(stops.size()));
    m_slider->setIndex(KeepAwake::clampedIndex(stored, stops.size()));
    // The end time is worked out from the controller's now at this refresh, so it stays as of the
    // last refresh until the next one.
    const KeepAwake::DrawerHeading heading = KeepAwake::drawerHeading(m_shownStop, m_controller.now());
    m_heading->setText(m_duration, QString::fromStdString(heading.duration));
    m_heading->setText(m_end, QString::fromStdString(heading.end));
}

void KeepAwakeDrawer::store(int index)
{
    // Stored as the slider reports it; every read clamps.
    m_controller.setPreference(KeepAwake::manualHoldStopKey, index);
    // Refreshing after the write updates m_shownStop, so Start uses the position just chosen.
    refresh();
}

void KeepAwakeDrawer::start()
{
    // The duration the user saw when pressing, not one re-read after the press.
    m_controller.holdManually(m_shownStop);
    // Closing goes through the navigation's flag, the same path Cancel takes.
    close();
}

void KeepAwakeDrawer::close()
{
    m_navigation.setKeepAwakeOpen(false);
}

void KeepAwakeDrawer::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter act like Start; auto-repeat is ignored so holding the key starts one hold,
    // and other keys go on to QWidget.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat())
        start();
    else
        QWidget::keyPressEvent(event);
}

void KeepAwakeDrawer::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The drawer paints its own rounded wash behind its contents, radius 9.
    painter.setBrush(Theme::wash());
    painter.drawRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
}

} // namespace tamb
