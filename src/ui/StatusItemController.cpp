/*
 * Drives the tray icon and the panel that drops from it. The controller's decisionChanged and
 * rowsChanged signals queue one trackIcon, which redraws the icon only when the mood changes. Tray
 * activations, the panel's outside presses and hidden signal, the context menu and an
 * application-wide Escape filter all end in openPanel or closePanel, which build or drop the panel
 * content and install or remove the filter. fitPanel places the panel using the host's fitting
 * size, the tray's icon geometry or the last click position, and the screen under the icon.
 */
#include "StatusItemController.h"

#include "AppWindow.h"
#include "IconMood.h"
#include "PanelPlacement.h"
#include "PanelView.h"
#include "PanelWarmUp.h"
#include "SettingsView.h"
#include "SizeReportingHost.h"
#include "TambPanel.h"
#include "app/Controller.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tamb {

namespace {

// How long after the panel's grab took a click on the icon the tray's report of the same click
// is still that click (XEmbed trays replay it; a double click reports it again).
constexpr qint64 sameClickMs = 500;

} // namespace

// Delegates with the production contents, then warms up the panel, which exists only once the
// delegated constructor has run.
StatusItemController::StatusItemController(Controller &controller, QObject *parent)
    : StatusItemController(
          controller,
          [](Controller &c, PanelNavigation &navigation) { return new PanelView(c, navigation, true); },
          [](Controller &c) { return new SettingsView(c, desktopSettingsPorts(), true); }, parent)
{
    // The first click should not wait for fonts and the first panel's construction.
    warmUpPanelWhenIdle(controller, m_panel.get());
}

StatusItemController::StatusItemController(Controller &controller, PanelContent panelContent,
                                           SettingsContent settingsContent, QObject *parent)
    : QObject(parent)
    , m_controller(controller)
    , m_panelContent(std::move(panelContent))
{
    m_tray = std::make_unique<QSystemTrayIcon>();

    m_panel = std::make_unique<TambPanel>();
    // The host is parented to the panel, so Qt deletes it with the panel; m_host is only a
    // borrowed pointer.
    m_host = new SizeReportingHost(m_panel.get());
    auto *frame = new QVBoxLayout(m_panel.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The window's height is fitPanel()'s, not the layout's.
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(m_host, 0, Qt::AlignTop);

    // The factory copies settingsContent, because the constructor's parameter does not outlive the
    // constructor.
    m_settings = std::make_unique<AppWindow>(QStringLiteral("tamb Settings"),
                                             [&controller, settingsContent] { return settingsContent(controller); });

    // The second check after reloadConfig means this object may be gone by then; only the
    // controller is used without the guard.
    const QPointer<StatusItemController> self(this);
    m_navigation.setOpenSettings([self, &controller] {
        if (self)
            self->closePanel();
        controller.reloadConfig();
        if (self)
            self->m_settings->show();
    });
    // Each change in the content's fitting size resizes and re-places the panel.
    m_host->setOnFittingSizeChange([this] { fitPanel(); });
    connect(m_panel.get(), &TambPanel::pressedOutside, this, &StatusItemController::outsideClick);
    // Qt or the window system may take the popup away on its own (another grab, a screen change).
    connect(m_panel.get(), &TambPanel::hidden, this, [this] {
        // closePanel clears m_open before hiding, so a hidden signal raised by its own hide() does
        // not call it again.
        if (m_open)
            closePanel();
    });

    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &StatusItemController::activated);
    m_menu = std::make_unique<QMenu>();
    // Open never closes: an already visible panel is left as it is.
    connect(m_menu->addAction(QStringLiteral("Open")), &QAction::triggered, this, [this] {
        if (!m_panel->isVisible())
            openPanel();
    });
    connect(m_menu->addAction(QStringLiteral("Settings…")), &QAction::triggered, this,
            [this] { m_navigation.openSettings(); });
    m_menu->addSeparator();
    // Queued, so quit runs after the menu has finished handling the triggered action.
    connect(m_menu->addAction(QStringLiteral("Quit tamb")), &QAction::triggered, qApp, &QCoreApplication::quit,
            Qt::QueuedConnection);

    connect(&controller, &Controller::decisionChanged, this, &StatusItemController::scheduleTrack);
    connect(&controller, &Controller::rowsChanged, this, &StatusItemController::scheduleTrack);
    // m_shownMood starts empty, so this first call always sets the icon and tooltip.
    trackIcon();

    // Recorded before show(); without a tray, iconFrame returns none and every outside click
    // closes the panel.
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    m_tray->show();
    // Set after show(): Qt's StatusNotifierItem registers a menu given earlier twice, fails on the
    // second time and then never registers the item with the watcher.
    m_tray->setContextMenu(m_menu.get());
    if (!m_trayAvailable)
        controller.note("tray: no tray available, so tamb runs without its icon (the desktop hosts no tray icons)");
}

StatusItemController::~StatusItemController()
{
    // The filter is installed only while the panel is open.
    if (m_open)
        QCoreApplication::instance()->removeEventFilter(this);
}

QWidget *StatusItemController::panelContent() const
{
    return m_host->content();
}

QString StatusItemController::accessibilityLabel(EyeGlyph::Mood mood)
{
    return mood == EyeGlyph::Mood::resting ? QStringLiteral("tamb: sleep allowed")
                                           : QStringLiteral("tamb: keeping awake");
}

void StatusItemController::scheduleTrack()
{
    // Several signals in one pass, such as decisionChanged followed by rowsChanged, queue a single
    // trackIcon.
    if (m_trackPending)
        return;
    m_trackPending = true;
    // Read once the change has been stored and the pass that made it has ended.
    QMetaObject::invokeMethod(this, &StatusItemController::trackIcon, Qt::QueuedConnection);
}

void StatusItemController::trackIcon()
{
    m_trackPending = false;
    const EyeGlyph::Mood current = mood(m_controller);
    // An unchanged mood rebuilds no icon and emits no iconShown.
    if (m_shownMood == current)
        return;
    m_shownMood = current;
    m_tray->setIcon(EyeGlyph::menuBarIcon(current));
    m_tray->setToolTip(accessibilityLabel(current));
    Q_EMIT iconShown(current);
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason)
{
    // Context clicks are left to the tray's menu.
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    // For example, outsideClick handles a click at t = 0 ms and the tray reports it at 120 ms: 120
    // < 500, so it is dropped. invalidate() makes a second report at 300 ms toggle again.
    if (m_iconClickHandled.isValid() && m_iconClickHandled.elapsed() < sameClickMs) {
        m_iconClickHandled.invalidate();
        return;
    }
    // Kept after the click, so fitPanel and iconFrame fall back to this point when the tray gives
    // no icon geometry.
    m_clickPointer = QPointF(QCursor::pos());
    togglePanel();
}

void StatusItemController::togglePanel()
{
    const bool visible = m_panel->isVisible();
    // Flushed at once, so the log holds the click before any work the opening or closing does.
    m_controller.note(std::string("panel: icon clicked, ") + (visible ? "closing" : "opening"));
    m_controller.flushDebugLog();
    if (visible)
        closePanel();
    else
        openPanel();
}

void StatusItemController::openPanel()
{
    // Evaluated first, so the new content is built from the current state.
    m_controller.evaluate();
    m_host->setContent(m_panelContent(m_controller, m_navigation));
    m_open = true;
    m_panel->prepareToShow();
    // Sized and placed before show(), so the window appears where it belongs.
    fitPanel();
    m_panel->show();
    m_panel->raise();
    m_panel->activateWindow();
    // Escape closes the panel wherever the focus is inside it.
    QCoreApplication::instance()->installEventFilter(this);
}

void StatusItemController::closePanel()
{
    m_open = false;
    m_panel->hide();
    m_host->setContent(nullptr);
    // The next opening does not start with this opening's navigation state.
    m_navigation.reset();
    // Also reached when the panel is not open, for example from Settings…; Qt ignores the removal
    // of a filter that is not installed.
    QCoreApplication::instance()->removeEventFilter(this);
}

void StatusItemController::fitPanel()
{
    const QSize size = m_host->fittingSize();
    // The current cursor stands in when no click was recorded, as for openPanel called directly.
    const QPointF pointer = m_clickPointer.value_or(QPointF(QCursor::pos()));
    std::optional<QRectF> icon;
    // An empty tray geometry counts as none, and iconRectangle then works from the pointer.
    if (!m_tray->geometry().isEmpty())
        icon = QRectF(m_tray->geometry());
    const QRectF iconRect = iconRectangle(icon, pointer);
    const QScreen *screen = QGuiApplication::screenAt(iconRect.center().toPoint());
    // Falls back to the primary screen, and then to an empty available area.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF available = screen ? QRectF(screen->availableGeometry()) : QRectF();
    const std::optional<QRectF> frame = panelFrame({QSizeF(size), icon, pointer, available});
    // Without a frame, the panel keeps its previous geometry and size.
    if (!frame)
        return;
    m_host->resize(size);
    m_panel->setGeometry(frame->toRect());
    m_panel->update();
}

std::optional<QRectF> StatusItemController::iconFrame() const
{
    // Without a tray there is no icon to hit, so outsideClick never treats a click as the icon's.
    if (!m_trayAvailable)
        return std::nullopt;
    std::optional<QRectF> icon;
    if (!m_tray->geometry().isEmpty())
        icon = QRectF(m_tray->geometry());
    return iconRectangle(icon, m_clickPointer.value_or(QPointF(QCursor::pos())));
}

bool StatusItemController::iconFrameContains(QPointF point) const
{
    const std::optional<QRectF> frame = iconFrame();
    return frame && tamb::iconFrameContains(*frame, point);
}

void StatusItemController::outsideClick(QPointF point)
{
    const bool inside = iconFrameContains(point);
    // Computed a second time for the log line only.
    const std::optional<QRectF> frame = iconFrame();
    m_controller.note("panel: outside click at " + pointText(point).toStdString() + " icon="
                      + (frame ? rectText(*frame).toStdString() : std::string("-")) + " "
                      + (inside ? "ignored (icon)" : "closing"));
    m_controller.flushDebugLog();
    if (!inside) {
        closePanel();
        return;
    }
    // The panel's grab kept this click from the tray, so it is the icon's click, handled here.
    togglePanel();
    // Started after the toggle, so that activated drops the tray's report of this click if it
    // arrives within sameClickMs.
    m_iconClickHandled.start();
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    // The filter watches the whole application, so Escape closes the panel whichever widget has
    // focus; returning true keeps that key press from reaching the widget.
    if (m_open && event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
        closePanel();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tamb
