/*
 * A row widget for the closed-lid mode that renders entirely from the controller. refresh reads
 * the installed flag, the verdict, the lid and the display, turns them into a status and tone
 * through lidRowStatus, and shows either the switch or the setup link. Five controller signals and
 * the end of a setup request all lead back to refresh, so the only state the row keeps itself is
 * whether it waits for a setup. A flip of the switch writes to the controller, which then signals
 * back.
 */
#include "ui/panel/LidRow.h"

#include "app/Controller.h"
#include "ui/look/Theme.h"
#include "ui/widgets/BaselineRow.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/SymbolView.h"

#include <QBoxLayout>
#include <QPointer>

namespace tamb {

namespace {

constexpr int itemSpacing = 9;
constexpr int lineSpacing = 1;
constexpr int iconFrameWidth = 14;

struct ToneStyle {
    QColor icon;
    QColor text;
};

// Active and caution tint icon and text alike; quiet, reached after the switch, pairs a secondary
// icon with tertiary text.
ToneStyle toneStyle(LidTone tone)
{
    switch (tone) {
    case LidTone::active: return {Theme::primary(), Theme::primary()};
    case LidTone::caution: return {Theme::amber(), Theme::amber()};
    case LidTone::quiet: break;
    }
    return {Theme::secondary(), Theme::tertiary()};
}

} // namespace

LidRow::LidRow(Controller &controller, PanelNavigation &, QWidget *parent) : QWidget(parent), m_controller(controller)
{
    m_icon = new SymbolView(QStringLiteral("laptopcomputer"), 11, QFont::Normal, Theme::secondary());
    m_icon->setFixedWidth(iconFrameWidth);

    auto *title = new BaselineRow(0);
    title->setText(title->addText(Theme::font(12), Theme::primary()), QStringLiteral("Stay awake when closed"));
    m_statusLine = new BaselineRow(0);
    m_statusLine->addText(Theme::font(11), Theme::tertiary());

    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(lineSpacing);
    lines->addWidget(title, 0, Qt::AlignLeft);
    lines->addWidget(m_statusLine, 0, Qt::AlignLeft);

    m_switch = new InkSwitch;
    m_setup = new LinkButton(QStringLiteral("Set up"));

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(itemSpacing);
    layout->addWidget(m_icon, 0, Qt::AlignVCenter);
    layout->addLayout(lines);
    layout->addStretch();
    layout->addWidget(m_switch, 0, Qt::AlignVCenter);
    layout->addWidget(m_setup, 0, Qt::AlignVCenter);
    setToolTip(QString::fromStdString(lidRowHelp()));

    // Only the user's flip assigns the mode; following the controller does not.
    connect(m_switch, &QAbstractButton::clicked, this, [this](bool on) { m_controller.setLidModeEnabled(on); });
    connect(m_setup, &QAbstractButton::clicked, this, &LidRow::setUp);
    // Each of these changes re-renders the whole row, since refresh reads every fact afresh, so
    // one slot serves all five signals.
    for (auto changed :
         {&Controller::lidInstalledChanged, &Controller::lidVerdictChanged, &Controller::lidClosedChanged,
          &Controller::externalDisplayChanged, &Controller::lidModeEnabledChanged})
        connect(&controller, changed, this, &LidRow::refresh);
    // Rendered once here so the row is right before any signal arrives.
    refresh();
}

QColor LidRow::iconColour() const
{
    return toneStyle(m_status.tone).icon;
}

QColor LidRow::statusColour() const
{
    return toneStyle(m_status.tone).text;
}

void LidRow::refresh()
{
    const bool installed = m_controller.lidInstalled();
    m_status =
        lidRowStatus(installed, m_controller.lidVerdict(), m_controller.lidClosed(), m_controller.externalDisplay());
    m_icon->setColour(iconColour());
    m_statusLine->setText(0, QString::fromStdString(m_status.text));
    m_statusLine->setColour(0, statusColour());

    // setChecked does not emit clicked, so following the controller here never calls
    // setLidModeEnabled back.
    m_switch->setChecked(m_controller.lidModeEnabled());
    m_switch->setVisible(installed);
    m_setup->setVisible(!installed);
    m_setup->setText(m_installing ? QStringLiteral("Waiting\u2026") : QStringLiteral("Set up"));
    m_setup->setEnabled(!m_installing);
    // The link's text changes between "Set up" and "Waiting…", so its size hint is announced
    // again.
    m_setup->updateGeometry();
}

void LidRow::setUp()
{
    // A second click while a setup is pending does nothing; the link is also disabled then.
    if (m_installing)
        return;
    // Marked and rendered before the request, so the link reads "Waiting…" and is disabled while
    // the setup runs.
    m_installing = true;
    refresh();
    // A setup that another view started is the one this row waits for: the controller ends this
    // request with that prompt.
    m_controller.installLidSupport([self = QPointer<LidRow>(this)] {
        // The row may be destroyed before the setup ends; the guarded pointer is then null and the
        // callback does nothing.
        if (!self)
            return;
        self->m_installing = false;
        self->refresh();
    });
}

} // namespace tamb
