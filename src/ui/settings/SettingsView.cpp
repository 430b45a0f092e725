/*
 * Builds the settings window from stacked sections: header, never-sleep warning, hold table,
 * closed-lid setup, icon legend and general options. The content is then either put in a scroll
 * area at a fixed width, or the view is sized to the content's full height. Controller signals
 * drive the refresh methods, which show, hide, enable and retitle parts. Button actions go to the
 * controller or to the injected ports for launching, opening files and login registration. The
 * refresh methods read widgets stored by the make* methods, so they run only after every section
 * is built.
 */
#include "ui/settings/SettingsView.h"

#include "app/Controller.h"
#include "platform/LoginItem.h"
#include "platform/ProgramLauncher.h"
#include "platform/UrlOpener.h"
#include "ui/look/SettingsLook.h"
#include "ui/look/Theme.h"
#include "ui/settings/HoldTable.h"
#include "ui/settings/SettingsBlocks.h"
#include "ui/settings/SettingsRules.h"
#include "ui/widgets/EyeGlyphView.h"
#include "ui/widgets/FocusRing.h"
#include "ui/widgets/HoverButton.h"
#include "ui/widgets/InkSwitch.h"
#include "ui/widgets/LinkButton.h"
#include "ui/widgets/OpenFailureMessage.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QUrl>

namespace tamb {

namespace {

// No margins, so rows line up with the section edges; the caller adds the layout to a parent,
// which takes ownership.
QHBoxLayout *rowOf(int spacing)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(spacing);
    return row;
}

// The link-style text buttons of the window ("Open", "Remove…").
LinkButton *linkButton(const QString &title, double pixelSize, QWidget *parent)
{
    auto *button = new LinkButton(title, QString(), parent);
    button->setFont(Theme::font(pixelSize, QFont::Medium));
    // A fixed policy keeps the button at its hint, and stretches in the row take the spare room.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A push button in the default style at the small control size.
QPushButton *smallButton(const QString &title, QWidget *parent)
{
    auto *button = new QPushButton(title, parent);
    useSettingsLook(button);
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return button;
}

// A switch whose label names it for accessibility only.
QAbstractButton *switchNamed(const QString &name, QWidget *parent)
{
    auto *toggle = new InkSwitch(parent);
    toggle->setAccessibleName(name);
    toggle->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return toggle;
}

} // namespace

SettingsView::SettingsView(Controller &controller, SettingsPorts ports, bool allowsScrolling, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_ports(std::move(ports)), m_scrolling(allowsScrolling)
{
    // Read before makeGeneralSection runs, because that method sets the switch's initial state
    // from this.
    m_launchAtLogin = m_ports.loginItem.isEnabled();

    setPalette(settingsPalette());
    setAutoFillBackground(true);
    setFont(Theme::font(13));

    // Created without a parent; the scroll area's setWidget or the setParent below gives it one.
    m_content = new QWidget;
    m_content->setPalette(settingsPalette());
    auto *blocks = new QVBoxLayout(m_content);
    blocks->setContentsMargins(28, 28, 28, 28);
    blocks->setSpacing(30);
    blocks->addWidget(makeHeader());
    blocks->addWidget(makeCallout());
    blocks->addWidget(makeHoldSection());
    blocks->addWidget(makeLidSection());
    blocks->addWidget(
        new SettingsSection(QStringLiteral("Reading the tray icon"), makeIconLegend(m_content), m_content));
    blocks->addWidget(makeGeneralSection());
    blocks->addStretch(1);

    // Every control the pointer reaches, the keyboard reaches too, in the order they read, and
    // Return presses it. The style rings the pickers and the push buttons itself; ours goes
    // around the drawn controls.
    auto *ring = new FocusRing(m_content, Theme::Metrics::settingsFocusRingRadius);
    // findChildren searches all descendants, so this runs after every section exists; a control
    // created later would not be covered.
    for (LinkButton *link : m_content->findChildren<LinkButton *>())
        ring->keepTo(link);
    for (InkSwitch *toggle : m_content->findChildren<InkSwitch *>())
        ring->keepTo(toggle);
    for (QPushButton *button : m_content->findChildren<QPushButton *>())
        pressOnReturn(button);

    // These set the first visibility, titles and enabled states, and need the widgets the make*
    // calls stored.
    refreshCallout();
    refreshRestore();
    refreshLid();

    auto *frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    if (allowsScrolling) {
        auto *scroll = new QScrollArea(this);
        useSettingsLook(scroll);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Resizable content follows the viewport width, and with the horizontal bar off, text
        // wraps instead of scrolling sideways.
        scroll->setWidgetResizable(true);
        // No Tab stop of its own, where nothing would show the focus: the keys the controls leave
        // (the arrows, Page Up and Page Down) still reach it and scroll.
        scroll->setFocusPolicy(Qt::NoFocus);
        scroll->setWidget(m_content);
        frame->addWidget(scroll);
        // 740 high where the screen has room; the window gives up height on a smaller one, and
        // the content scrolls within what is left.
        setFixedWidth(windowWidth);
        // Width stays fixed; height may range from leastScrollingHeight up to scrollingHeight.
        setMinimumHeight(leastScrollingHeight);
        setMaximumHeight(scrollingHeight);
        resize(windowWidth, scrollingHeight);
    } else {
        m_content->setParent(this);
        frame->addWidget(m_content);
        // The whole content at its natural height, followed as the never-sleep warning comes and
        // goes and the closed-lid section changes.
        // Only a height that differs is set: setting the size again, or invalidating the layout
        // here, would post the next layout request and keep the view laying itself out forever.
        auto fitHeight = [this] {
            // totalHeightForWidth includes the 28 px margins and counts wrapped lines at the fixed
            // width.
            const int height = m_content->layout()->totalHeightForWidth(windowWidth);
            if (size() != QSize(windowWidth, height))
                setFixedSize(windowWidth, height);
        };
        auto fit = [this, fitHeight] {
            // Invalidating first makes the measurement see visibility changes the refresh slots
            // just made.
            m_content->layout()->invalidate();
            fitHeight();
        };
        fit();
        // Queued so fit runs after refreshCallout and refreshLid, which are connected directly to
        // the same signals, have shown or hidden their widgets.
        connect(&m_controller, &Controller::systemNeverSleepsChanged, this, fit, Qt::QueuedConnection);
        connect(&m_controller, &Controller::lidInstalledChanged, this, fit, Qt::QueuedConnection);
        // And whenever the content's layout changes below: a long entry widens the hold table's
        // pickers, and the texts beside them take more lines.
        m_fit = fitHeight;
    }

    connect(&m_controller, &Controller::systemNeverSleepsChanged, this, &SettingsView::refreshCallout);
    connect(&m_controller, &Controller::onACChanged, this, &SettingsView::refreshCallout);
    connect(&m_controller, &Controller::policyChanged, this, &SettingsView::refreshRestore);
    connect(&m_controller, &Controller::lidInstalledChanged, this, &SettingsView::refreshLid);
    connect(&m_controller, &Controller::lidModeEnabledChanged, this, &SettingsView::refreshLid);
}

QSize SettingsView::sizeHint() const
{
    // When scrolling, the hint is the full scrolling size whatever the content; otherwise the
    // layout's own hint.
    return m_scrolling ? QSize(windowWidth, scrollingHeight) : QWidget::sizeHint();
}

bool SettingsView::event(QEvent *event)
{
    // The base class handles the request first, so the layouts have settled before m_fit measures.
    // m_fit is set only when not scrolling.
    const bool handled = QWidget::event(event);
    // A changed size hint anywhere in the content reaches this view as a layout request, once the
    // layouts below it have taken it in.
    if (event->type() == QEvent::LayoutRequest && m_fit)
        m_fit();
    return handled;
}

QWidget *SettingsView::makeHeader()
{
    auto *header = new QWidget(m_content);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *eye = new EyeGlyphView(EyeGlyph::Mood::awake, 2, header);
    // The height comes from the glyph's own ratio at 44 px wide.
    eye->setFixedSize(44, eye->heightForWidth(44));
    eye->setForeground(Theme::primary());
    row->addWidget(eye, 0, Qt::AlignTop);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(
        new TextBlock(QStringLiteral("tamb"), Theme::font(18, QFont::DemiBold), Theme::primary(), 0, header));
    texts->addWidget(new Paragraph(QStringLiteral("The system sleeps a computer nobody is using. tamb holds that off "
                                                  "while your agents work, and for a while after, so results and "
                                                  "questions are waiting when you're back."),
                                   header));
    row->addLayout(texts, 1);
    return header;
}

QWidget *SettingsView::makeCallout()
{
    QWidget *accessory = nullptr;
    // With no known command, no button is made and the callout gets a null accessory.
    if (!m_ports.powerSettings.isEmpty()) {
        auto *button = linkButton(QStringLiteral("Open Power Settings"), 12, m_content);
        connect(button, &QAbstractButton::clicked, this, [this] {
            m_ports.launcher.launch(
                m_ports.powerSettings, QCoreApplication::instance(),
                failureReport(OpenTarget::powerSettings, m_ports.powerSettings.join(QLatin1Char(' '))));
        });
        accessory = button;
    }
    // The title starts empty; refreshCallout sets it from the power source.
    m_callout = new Callout(QString(),
                            QStringLiteral("So an idle computer stays awake whatever tamb does. To let it sleep when "
                                           "agents are done, turn off \"Prevent automatic sleeping\" in the "
                                           "desktop's power settings."),
                            accessory, m_content);
    return m_callout;
}

QWidget *SettingsView::makeHoldSection()
{
    auto *body = new QWidget(m_content);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    stack->addWidget(new HoldTable(m_controller, body));

    auto *line = rowOf(6);
    line->addWidget(new Footnote(QStringLiteral("Saved to config.json."), body), 0, Qt::AlignVCenter);
    auto *open = linkButton(QStringLiteral("Open"), 11.5, body);
    m_open = open;
    connect(open, &QAbstractButton::clicked, this, [this] {
        const QString path = QString::fromStdString(m_controller.configPath());
        m_ports.opener.open(QUrl::fromLocalFile(path), QCoreApplication::instance(),
                            failureReport(OpenTarget::config, path));
    });
    line->addWidget(open, 0, Qt::AlignVCenter);
    line->addStretch(1);
    m_restore = smallButton(QStringLiteral("Restore Defaults"), body);
    // The button's enabled state follows refreshRestore, which runs on policyChanged.
    connect(m_restore, &QAbstractButton::clicked, this, [this] { m_controller.save(PolicyConfig::defaults()); });
    line->addWidget(m_restore, 0, Qt::AlignVCenter);
    stack->addLayout(line);
    return new SettingsSection(QStringLiteral("How long tamb holds"), body, m_content);
}

QWidget *SettingsView::makeLidSection()
{
    auto *body = new QWidget(m_content);
    auto *stack = new QVBoxLayout(body);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);

    auto *explanation = m_lidExplanation = new Paragraph(
        QStringLiteral("With the lid closed and no display on, the system sleeps right away, even mid-task. That "
                       "includes turning off or unplugging your monitor while the lid is shut. A monitor that's "
                       "only asleep or on another input still counts as on."),
        body);
    // Text and enabled state come from refreshLid.
    m_setUp = smallButton(QString(), body);
    connect(m_setUp, &QAbstractButton::clicked, this, &SettingsView::setUp);
    m_lidSwitch = switchNamed(QStringLiteral("Stay awake when closed"), body);
    connect(m_lidSwitch, &QAbstractButton::clicked, this, [this](bool on) {
        m_controller.setLidModeEnabled(on);
        // The switch is reset to what the controller reports, so a change the controller does not
        // take springs back.
        m_lidSwitch->setChecked(m_controller.lidModeEnabled());
    });
    auto *top = rowOf(8);
    m_lidExplanationBox = new QVBoxLayout;
    m_lidExplanationBox->addWidget(explanation);
    top->addLayout(m_lidExplanationBox, 1);
    top->addSpacing(24);
    m_lidControlBox = new QVBoxLayout;
    m_lidControlBox->addWidget(m_setUp, 0, Qt::AlignRight);
    m_lidControlBox->addWidget(m_lidSwitch, 0, Qt::AlignRight);
    // The stretch keeps the control at the top of its column, beside the first line of text.
    m_lidControlBox->addStretch(1);
    top->addLayout(m_lidControlBox);
    stack->addLayout(top);

    stack->addWidget(new Paragraph(
        QStringLiteral("With this on, tamb keeps the computer awake through that while all of these are true:"), body));

    auto *rules = new QVBoxLayout;
    rules->setContentsMargins(2, 0, 0, 0);
    rules->setSpacing(6);
    rules->addWidget(new RuleLine(QStringLiteral("eye"), QStringLiteral("Something is holding."), body));
    rules->addWidget(
        new RuleLine(QStringLiteral("thermometer.medium"), QStringLiteral("The computer isn't running hot."), body));
    rules->addWidget(
        new RuleLine(QStringLiteral("powerplug.portrait"), QString::fromStdString(batteryRuleText()), body));
    stack->addLayout(rules);

    stack->addWidget(
        new Paragraph(QStringLiteral("When they stop being true, tamb puts the computer to sleep."), body));

    auto *foot = rowOf(6);
    m_lidFootnote = new Footnote(QString(), body);
    foot->addWidget(m_lidFootnote, 1, Qt::AlignVCenter);
    // Shown only once setup is installed, by refreshLid.
    auto *remove = linkButton(QStringLiteral("Remove\u2026"), 11.5, body);
    m_remove = remove;
    // The section follows through lidInstalledChanged, which is connected to refreshLid.
    connect(remove, &QAbstractButton::clicked, this, [this] { m_controller.uninstallLidSupport(); });
    foot->addWidget(remove, 0, Qt::AlignVCenter);
    stack->addLayout(foot);

    return new SettingsSection(QStringLiteral("Stay awake when closed"), body, m_content);
}

QWidget *SettingsView::makeGeneralSection()
{
    auto *body = new QWidget(m_content);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new TextBlock(QStringLiteral("Launch at login"), Theme::font(12.5), Theme::primary(), 0, body), 0,
                   Qt::AlignVCenter);
    row->addStretch(1);
    m_launchSwitch = switchNamed(QStringLiteral("Launch at login"), body);
    m_launchSwitch->setChecked(m_launchAtLogin);
    connect(m_launchSwitch, &QAbstractButton::clicked, this, &SettingsView::setLaunchAtLogin);
    row->addWidget(m_launchSwitch, 0, Qt::AlignVCenter);
    return new SettingsSection(QStringLiteral("General"), body, m_content);
}

OpenDone SettingsView::failureReport(OpenTarget target, const QString &where)
{
    // The window may be closed by the time the opener has failed; the message then stands alone.
    return [target, where, window = QPointer<QWidget>(window())](OpenOutcome outcome) {
        // Only a failed outcome shows a message; other outcomes are silent.
        if (outcome == OpenOutcome::failed)
            showOpenFailure(target, where, window);
    };
}

void SettingsView::setUp()
{
    // A second click while waiting is ignored; the button is also disabled by refreshLid.
    if (m_installing)
        return;
    m_installing = true;
    refreshLid();
    // The install callback can arrive after the view is destroyed, and the QPointer turns that
    // into a no-op.
    QPointer<SettingsView> self(this);
    m_controller.installLidSupport([self] {
        if (!self)
            return;
        self->m_installing = false;
        self->refreshLid();
    });
}

void SettingsView::setLaunchAtLogin(bool enabled)
{
    // An empty string means success; any text is logged through the controller.
    const std::string error = m_ports.loginItem.setEnabled(enabled);
    if (!error.empty())
        m_controller.note("launch at login failed: " + error);
    // The switch ends showing what the registration really is.
    m_launchAtLogin = m_ports.loginItem.isEnabled();
    m_launchSwitch->setChecked(m_launchAtLogin);
}

void SettingsView::refreshCallout()
{
    m_callout->setVisible(m_controller.systemNeverSleeps());
    // The title is kept up to date even while hidden, so it is right when the warning appears.
    m_callout->setTitle(QString::fromStdString(neverSleepTitle(m_controller.onAC())));
}

void SettingsView::refreshRestore()
{
    m_restore->setEnabled(canRestoreDefaults(m_controller.policy().config));
}

void SettingsView::refreshLid()
{
    // Not installed and installing gives the disabled "Waiting…" button; installed gives the
    // switch whatever m_installing is.
    const LidSection section = lidSection(m_controller.lidInstalled(), m_installing);
    const bool toggle = section.control == LidSection::Control::toggle;
    m_setUp->setVisible(!toggle);
    m_setUp->setText(QString::fromStdString(section.title));
    m_setUp->setEnabled(section.controlEnabled);
    m_lidSwitch->setVisible(toggle);
    // The switch is kept in step even while hidden, so it is correct when it appears.
    m_lidSwitch->setChecked(m_controller.lidModeEnabled());
    m_lidFootnote->setMarkdown(QString::fromStdString(section.footnote));
    m_remove->setVisible(section.showsRemove);

    // The control sits on the explanation's first line, centre to centre (the two texts then share
    // their baseline, near enough): whichever is shorter moves down by half the difference.
    const int line = m_lidExplanation->firstLineHeight();
    const int control = (toggle ? static_cast<QWidget *>(m_lidSwitch) : m_setUp)->sizeHint().height();
    // With a 17 px line and a 22 px control, the explanation moves down (22−17)/2 = 2 px with
    // integer division, and the control moves 0. std::max ensures only the shorter side gets a
    // margin.
    m_lidExplanationBox->setContentsMargins(0, std::max(0, (control - line) / 2), 0, 0);
    m_lidControlBox->setContentsMargins(0, std::max(0, (line - control) / 2), 0, 0);
}

} // namespace tamb
