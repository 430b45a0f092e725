#include "ui/tray/StatusItemController.h"

#include "app/Controller.h"
#include "ui/look/IconMood.h"
#include "ui/panel/PanelView.h"
#include "ui/settings/AppWindow.h"
#include "ui/settings/SettingsView.h"
#include "ui/tray/PanelPlacement.h"
#include "ui/tray/PanelWarmUp.h"
#include "ui/tray/SizeReportingHost.h"
#include "ui/tray/TambPanel.h"
#include "ui/widgets/OverlayScrollBar.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tamb {

namespace {

// X time stamps are 32-bit milliseconds that wrap; a later one is less than half the range ahead.
bool later(quint64 time, quint64 than)
{
    return static_cast<qint32>(static_cast<quint32>(time) - static_cast<quint32>(than)) > 0;
}

// How long after an opening the news of an earlier panel's lost focus may still come in, on a busy
// machine.
constexpr qint64 lateClosingNews = 500;

// The X11 platform says when a tray's selection changes hands; other platforms have no such tray.
constexpr const char *trayWindowChanged = "systemTrayWindowChanged(QScreen*)";

// The platform's native interface as the QObject it is (its class derives from QObject alone, and
// its header is not public).
QObject *nativeInterface()
{
    return reinterpret_cast<QObject *>(QGuiApplication::platformNativeInterface());
}

bool platformAnnouncesTrays()
{
    QObject *native = nativeInterface();
    return native && native->metaObject()->indexOfSignal(trayWindowChanged) >= 0;
}

} // namespace

StatusItemController::StatusItemController(Controller &controller, SettingsPorts ports, QObject *parent)
    : StatusItemController(
        controller,
        [ports](Controller &c, PanelNavigation &navigation) {
            auto *view = new PanelView(c, navigation, true);
            view->setOpener(ports.opener);
            return view;
        },
        [ports](Controller &c) { return new SettingsView(c, ports, true); }, parent)
{
    // The first click should not wait for fonts and the first panel's construction.
    warmUpPanelWhenIdle(controller, m_panel.get());
}

StatusItemController::StatusItemController(Controller &controller, PanelContent panelContent,
                                           SettingsContent settingsContent, QObject *parent)
    : QObject(parent), m_controller(controller), m_panelContent(std::move(panelContent))
{
    m_tray = std::make_unique<QSystemTrayIcon>();

    m_panel = std::make_unique<TambPanel>();
    // The content scrolls only where the screen's area is too low for all of it.
    m_scroll = new QScrollArea(m_panel.get());
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab walks the panel's controls, never the frame around them.
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    useOverlayScrollBar(m_scroll);
    m_host = new SizeReportingHost;
    m_scroll->setWidget(m_host);
    // The panel's own fill shows through (setWidget makes the widget fill its background).
    m_host->setAutoFillBackground(false);
    auto *frame = new QVBoxLayout(m_panel.get());
    frame->setContentsMargins(0, 0, 0, 0);
    frame->setSpacing(0);
    // The window's height is fitPanel()'s, not the layout's.
    frame->setSizeConstraint(QLayout::SetNoConstraint);
    frame->addWidget(m_scroll);

    m_settings = std::make_unique<AppWindow>(QStringLiteral("tamb Settings"),
                                             [&controller, settingsContent] { return settingsContent(controller); });

    const QPointer<StatusItemController> self(this);
    m_navigation.setOpenSettings([self, &controller] {
        // The window opens on the monitor the user is at: the open panel's, else the pointer's
        // (the tray's menu).
        QPoint near = QCursor::pos();
        if (self && self->m_open)
            near = self->m_panel->frameGeometry().center();
        if (self)
            self->closePanel();
        controller.reloadConfig();
        if (self)
            self->m_settings->show(near);
    });
    m_host->setOnFittingSizeChange([this] { fitPanel(); });
    connect(m_panel.get(), &TambPanel::pressedOutside, this, &StatusItemController::outsideClick);
    // Qt or the window system may take the popup away on its own (another grab, a screen change).
    connect(m_panel.get(), &TambPanel::hidden, this, [this] {
        if (!m_open)
            return;
        // Qt closes every popup when the application turns inactive, and the X11 platform tells
        // of the focus a closing panel gave up only 100 ms later (longer on a busy machine). When
        // a click opened the panel again in between, that news is about the panel that was: this
        // one never held the focus to lose it. The last click wins, and the panel is shown again
        // once Qt is done closing popups: once, and only right after the opening. Later, what took
        // the panel away (a screen locker, another grab) is not for the panel to cover.
        if (m_panel->windowType() == Qt::Popup && !m_panelHeldFocus && !m_reshownSinceOpening
            && m_sinceOpening.isValid() && m_sinceOpening.elapsed() < lateClosingNews
            && QGuiApplication::applicationState() != Qt::ApplicationActive) {
            m_reshownSinceOpening = true;
            QTimer::singleShot(0, this, [this] {
                if (m_open && !m_panel->isVisible()) {
                    m_panel->show();
                    m_panel->activateWindow();
                }
            });
            return;
        }
        closePanel();
    });

    connect(m_tray.get(), &QSystemTrayIcon::activated, this, &StatusItemController::activated);
    m_menu = std::make_unique<QMenu>();
    m_ownMenu = std::make_unique<QMenu>();
    auto *open = new QAction(QStringLiteral("Open"), this);
    connect(open, &QAction::triggered, this, [this] {
        if (!m_panel->isVisible())
            openPanel();
    });
    auto *settings = new QAction(QStringLiteral("Settings…"), this);
    connect(settings, &QAction::triggered, this, [this] { m_navigation.openSettings(); });
    auto *quit = new QAction(QStringLiteral("Quit tamb"), this);
    connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    for (QMenu *menu : {m_menu.get(), m_ownMenu.get()}) {
        menu->addAction(open);
        menu->addAction(settings);
        menu->addSeparator();
        menu->addAction(quit);
        // The menu comes from a click on the icon: "Open" hangs the panel from there, not from the
        // menu's item.
        connect(menu, &QMenu::aboutToShow, this, [this] { m_clickPointer = QPointF(QCursor::pos()); });
    }

    connect(&controller, &Controller::decisionChanged, this, &StatusItemController::scheduleTrack);
    // Another host may draw the icon differently: the same mood is given to it again.
    connect(&m_hostProbe, &TrayHostProbe::changed, this, [this] {
        m_shownMood.reset();
        scheduleTrack();
    });
    connect(&controller, &Controller::rowsChanged, this, &StatusItemController::scheduleTrack);
    connect(&controller, &Controller::holdStandingChanged, this, &StatusItemController::scheduleTrack);
    trackIcon();

    // A screen that changes or goes away takes the open panel's place with it.
    connect(qGuiApp, &QGuiApplication::screenAdded, this, [this](QScreen *screen) {
        watchScreen(screen);
        screensChanged();
    });
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &StatusItemController::screensChanged);
    connect(qGuiApp, &QGuiApplication::primaryScreenChanged, this, &StatusItemController::screensChanged);
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);

    // Escape while the panel is open, and the time stamps of presses on tamb's own windows.
    QCoreApplication::instance()->installEventFilter(this);
    showTray();
}

StatusItemController::~StatusItemController()
{
    QCoreApplication::instance()->removeEventFilter(this);
}

void StatusItemController::showTray()
{
    m_trayAvailable = QSystemTrayIcon::isSystemTrayAvailable();
    const bool announces = platformAnnouncesTrays();
    // Where no tray can ever come (an offscreen platform) the icon has nowhere to wait.
    if (m_trayAvailable || announces) {
        m_tray->show();
        // Set after show(): Qt's StatusNotifierItem registers a menu given earlier twice, fails on
        // the second time and then never registers the item with the watcher.
        m_tray->setContextMenu(m_menu.get());
    }
    if (announces)
        connect(nativeInterface(), SIGNAL(systemTrayWindowChanged(QScreen *)), this, SLOT(trayChanged()));
    if (!m_trayAvailable) {
        m_controller.note("tray: no tray available, so tamb runs without its icon (the desktop hosts no tray icons)");
        m_controller.flushDebugLog();
    }
}

void StatusItemController::trayChanged()
{
    const bool available = QSystemTrayIcon::isSystemTrayAvailable();
    if (available == m_trayAvailable)
        return;
    m_trayAvailable = available;
    m_controller.note(available ? "tray: a tray appeared, so tamb shows its icon there"
                                : "tray: the tray went away, so tamb runs without its icon");
    m_controller.flushDebugLog();
}

QWidget *StatusItemController::panelContent() const
{
    return m_host->content();
}

QString StatusItemController::accessibilityLabel(EyeGlyph::Mood mood, bool holdRefused)
{
    if (holdRefused)
        return QStringLiteral("tamb: not keeping awake, the system refused; see the event log");
    return mood == EyeGlyph::Mood::resting ? QStringLiteral("tamb: sleep allowed")
                                           : QStringLiteral("tamb: keeping awake");
}

void StatusItemController::scheduleTrack()
{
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
    const bool refused = holdRefused(m_controller);
    if (m_shownMood == current && m_shownRefused == refused)
        return;
    m_shownMood = current;
    m_shownRefused = refused;
    m_tray->setIcon(EyeGlyph::menuBarIcon(current, m_hostProbe.tints()));
    m_tray->setToolTip(accessibilityLabel(current, refused));
    Q_EMIT iconShown(current);
}

void StatusItemController::activated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Context) {
        m_clickPointer = QPointF(QCursor::pos());
        return;
    }
    if (reason != QSystemTrayIcon::Trigger && reason != QSystemTrayIcon::DoubleClick)
        return;
    if (m_pressInDelivery) {
        if (m_lastIconPress && !later(*m_pressInDelivery, *m_lastIconPress))
            return; // a click already handled, reported again
        m_lastIconPress = m_pressInDelivery;
    }
    m_clickPointer = QPointF(QCursor::pos());
    togglePanel();
}

void StatusItemController::togglePanel()
{
    // Open as the user sees it: also while Qt's late closing has the panel hidden for the moment
    // until it is shown again.
    const bool visible = m_open;
    m_controller.note(std::string("panel: icon clicked, ") + (visible ? "closing" : "opening"));
    m_controller.flushDebugLog();
    if (visible)
        closePanel();
    else
        openPanel();
}

void StatusItemController::openPanel()
{
    m_host->setContent(m_panelContent(m_controller, m_navigation));
    m_open = true;
    m_panelHeldFocus = false;
    m_reshownSinceOpening = false;
    m_sinceOpening.start();
    m_panel->prepareToShow();
    fitPanel();
    // A new window is shown above the others: no raise, which some platforms cannot do.
    m_panel->show();
    m_panel->activateWindow();
    // Freshly evaluated facts follow at once, and the open panel takes them in like any change: a
    // pass that waits on a slow service never keeps the click from showing the panel.
    QMetaObject::invokeMethod(&m_controller, &Controller::evaluate, Qt::QueuedConnection);
}

void StatusItemController::closePanel()
{
    m_open = false;
    m_panel->hide();
    m_host->setContent(nullptr);
    m_navigation.reset();
}

void StatusItemController::fitPanel()
{
    const QSize size = m_host->fittingSize();
    const QPointF pointer = m_clickPointer.value_or(QPointF(QCursor::pos()));
    std::optional<QRectF> icon;
    if (!m_tray->geometry().isEmpty())
        icon = QRectF(m_tray->geometry());
    const QRectF iconRect = iconRectangle(icon, pointer);
    const QScreen *screen = QGuiApplication::screenAt(iconRect.center().toPoint());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRectF available =
        screen ? screenWorkArea(QRectF(screen->availableGeometry()), desktopWorkArea(*screen)) : QRectF();
    const std::optional<QRectF> frame = panelFrame({QSizeF(size), icon, pointer, available});
    if (!frame)
        return;
    m_host->resize(size);
    // Cut to the screen's area, the content scrolls; whole, it has no scroll bar.
    m_scroll->setVerticalScrollBarPolicy(frame->height() < size.height() ? Qt::ScrollBarAsNeeded
                                                                         : Qt::ScrollBarAlwaysOff);
    m_panel->setGeometry(frame->toRect());
    m_panel->update();
}

void StatusItemController::watchScreen(QScreen *screen)
{
    connect(screen, &QScreen::geometryChanged, this, &StatusItemController::screensChanged);
    connect(screen, &QScreen::availableGeometryChanged, this, &StatusItemController::screensChanged);
}

void StatusItemController::screensChanged()
{
    if (!m_open || m_screenRefitPending)
        return;
    m_screenRefitPending = true;
    // Once the platform has settled the change: a screen being removed is still listed now.
    QTimer::singleShot(0, this, [this] {
        m_screenRefitPending = false;
        if (!m_open)
            return;
        fitPanel();
        // A panel no screen shows would keep the pointer grab for nothing.
        const QRect frame = m_panel->geometry();
        const QList<QScreen *> screens = QGuiApplication::screens();
        if (std::none_of(screens.begin(), screens.end(),
                         [&](const QScreen *screen) { return screen->geometry().contains(frame); }))
            closePanel();
    });
}

std::optional<QRectF> StatusItemController::iconFrame() const
{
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

void StatusItemController::outsideClick(QPointF point, Qt::MouseButton button, quint64 timestamp)
{
    const bool inside = iconFrameContains(point);
    const std::optional<QRectF> frame = iconFrame();
    m_controller.note("panel: outside click at " + pointText(point).toStdString()
                      + " icon=" + (frame ? rectText(*frame).toStdString() : std::string("-")) + " "
                      + (inside ? "ignored (icon)" : "closing"));
    m_controller.flushDebugLog();
    if (!inside) {
        closePanel();
        return;
    }
    // Without a grab (Wayland) the tray saw this click too and acts on it itself.
    if (button == Qt::NoButton)
        return;
    // The panel's grab kept this click from the tray, so it is the icon's click, handled here; Qt
    // must not hand the press on to the icon once the panel is gone, and a report of it that
    // comes anyway carries this time stamp.
    if (timestamp != 0)
        m_lastIconPress = timestamp;
    m_panel->setAttribute(Qt::WA_NoMouseReplay, true);
    if (button == Qt::RightButton) {
        // A right click on the icon asks for its menu, open panel or not.
        closePanel();
        popUpMenu(point.toPoint());
    } else {
        togglePanel();
    }
    m_panel->setAttribute(Qt::WA_NoMouseReplay, false);
}

void StatusItemController::popUpMenu(QPoint at)
{
    m_ownMenu->popup(at);
}

bool StatusItemController::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        // Escape closes the panel wherever the focus is inside it.
        if (m_open && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            closePanel();
            return true;
        }
        break;
    case QEvent::WindowActivate:
        if (watched == m_panel.get())
            m_panelHeldFocus = true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // Only a window's own press, once: a widget's press travels up through its parents.
        if (watched->isWindowType() && static_cast<QMouseEvent *>(event)->timestamp() != 0) {
            m_pressInDelivery = static_cast<QMouseEvent *>(event)->timestamp();
            // Reports made while this press is delivered carry it; later ones do not.
            QTimer::singleShot(0, this, [this] { m_pressInDelivery.reset(); });
        }
        break;
    default: break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tamb
