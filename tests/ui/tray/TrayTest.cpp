// The status item on a real X screen with a tray that speaks StatusNotifierItem: the item
// registers, the tray's Activate toggles the panel, Escape and outside clicks close it, the gear
// opens the settings window, and the panel follows its content's size. Screens are saved under
// the build's ui-images folder for a person to look at.

#include "TrayDesktop.h"
#include "app/ControllerRig.h"
#include "fakes/FakeDesktopPorts.h"
#include "support/WaitFor.h"
#include "ui/look/Theme.h"
#include "ui/panel/FooterView.h"
#include "ui/panel/PanelView.h"
#include "ui/settings/AppWindow.h"
#include "ui/tray/StatusItemController.h"
#include "ui/tray/TambPanel.h"
#include "ui/widgets/FooterButton.h"

#include <QCursor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <algorithm>

using namespace tamb;
using namespace tamb::test;

namespace {

constexpr auto patience = std::chrono::seconds(30);

// A panel content of a chosen height, painted so that it shows on the screenshots.
class StandIn : public QWidget {
public:
    explicit StandIn(int height) { setFixedSize(340, height); }
    void grow(int height) { setFixedHeight(height); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(Qt::white);
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("stand-in %1").arg(height()));
    }
};

// What a tray host does on a click: Activate on the item, without waiting for the answer.
void activate(const QString &item, QPoint at)
{
    QDBusMessage call =
        QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                       QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Activate"));
    call << at.x() << at.y();
    tester().send(call);
}

bool logged(const Controller &controller, const std::string &text)
{
    return std::any_of(controller.log().begin(), controller.log().end(),
                       [&](const std::string &line) { return line.find(text) != std::string::npos; });
}

int countLogged(const Controller &controller, const std::string &text)
{
    return static_cast<int>(
        std::count_if(controller.log().begin(), controller.log().end(),
                      [&](const std::string &line) { return line.find(text) != std::string::npos; }));
}

void saveScreen(const QString &name)
{
    const QString directory = QStringLiteral(TAMB_UI_IMAGES_DIR);
    QDir().mkpath(directory);
    QGuiApplication::primaryScreen()->grabWindow(0).save(directory + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Moves the pointer where a tray at the top right of the screen would have the icon.
void pointAtTray(QPoint at)
{
    QCursor::setPos(at);
    ASSERT_TRUE(waitFor([&] { return QCursor::pos() == at; }, patience));
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        itemsBefore = registeredItems().size();
        rig.controller->start();
    }
    void TearDown() override { rig.controller->stop(); }

    std::unique_ptr<StatusItemController> makeItem(int height = 240)
    {
        return std::make_unique<StatusItemController>(
            *rig.controller,
            [this, height](Controller &, PanelNavigation &) {
                content = new StandIn(height);
                return content;
            },
            [](Controller &) { return new QLabel(QStringLiteral("settings stand-in")); });
    }

    // The item this test's status item registered with the watcher: Qt's tray registers each icon
    // from a connection of its own, under that connection's unique name, at /StatusNotifierItem.
    QString ourItem()
    {
        waitFor([&] { return registeredItems().size() > itemsBefore; }, patience);
        const QStringList items = registeredItems();
        return items.size() > itemsBefore ? items.back() : QString();
    }

    ControllerRig rig;
    QPointer<StandIn> content;
    qsizetype itemsBefore = 0;
};

TEST_F(TrayTest, TheTraysActivateTogglesThePanelUnderTheIconAndEscapeClosesIt)
{
    auto item = makeItem();
    const QString registered = ourItem();
    ASSERT_FALSE(registered.isEmpty()) << "no item registered with the watcher";

    const QPoint icon(1200, 12);
    pointAtTray(icon);
    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    EXPECT_TRUE(logged(*rig.controller, "panel: icon clicked, opening"));
    // The pointer's rectangle stands for the icon: 8 px around it. The panel hangs 6 px under it,
    // kept 8 px inside the screen's right edge.
    ASSERT_TRUE(
        waitFor([&] { return item->panel().geometry() == QRect(1280 - 340 - 8, 12 + 8 + 6, 340, 240); }, patience))
        << item->panel().geometry().x() << "," << item->panel().geometry().y();
    processEventsFor(std::chrono::milliseconds(300));
    saveScreen(QStringLiteral("tray-panel-open"));

    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &item->panel(), Qt::Key_Escape);
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_FALSE(item->panelOpen());

    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return !item->panel().isVisible(); }, patience));
    EXPECT_TRUE(logged(*rig.controller, "panel: icon clicked, closing"));
    // A second click closed it, and nothing opened it again.
    processEventsFor(std::chrono::milliseconds(600));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_EQ(countLogged(*rig.controller, "panel: icon clicked, opening"), 2);
    saveScreen(QStringLiteral("tray-panel-closed"));
}

TEST_F(TrayTest, AClickOutsideClosesThePanelAndAClickOnTheIconIsTheIconsOwn)
{
    auto item = makeItem();
    const QString registered = ourItem();
    ASSERT_FALSE(registered.isEmpty());
    const QPoint icon(1200, 12);
    pointAtTray(icon);
    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));

    // Far from the icon: the panel closes.
    QTest::mousePress(&item->panel(), Qt::LeftButton, {}, item->panel().mapFromGlobal(QPoint(100, 500)));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_TRUE(
        logged(*rig.controller, "panel: outside click at (100.0, 500.0) icon=(1192.0, 4.0, 16.0, 16.0) closing"));

    // On the icon, under the panel's grab: the icon's click, which closes it once. The host never
    // saw that press, so what it reports next is the user's next click, however soon: it opens.
    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    QTest::mousePress(&item->panel(), Qt::LeftButton, {}, item->panel().mapFromGlobal(icon));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_TRUE(logged(*rig.controller, "icon=(1192.0, 4.0, 16.0, 16.0) ignored (icon)"));
    EXPECT_EQ(countLogged(*rig.controller, "panel: icon clicked, closing"), 1);
    activate(registered, icon);
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    EXPECT_EQ(countLogged(*rig.controller, "panel: icon clicked, opening"), 3);

    // A right press on the icon under the grab asks for the menu: the panel closes, the menu shows.
    QTest::mousePress(&item->panel(), Qt::RightButton, {}, item->panel().mapFromGlobal(icon));
    EXPECT_FALSE(item->panel().isVisible());
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->actions().isEmpty());
    EXPECT_EQ(menu->actions().front()->text(), QStringLiteral("Open"));
    menu->close();
}

TEST_F(TrayTest, TheGearClosesThePanelAndOpensTheSettingsWindowAfreshEachTime)
{
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    pointAtTray(QPoint(1200, 12));
    item.openPanel();
    ASSERT_TRUE(item.panel().isVisible());
    item.navigation().setKeepAwakeOpen(true);
    auto *panel = dynamic_cast<PanelView *>(item.panelContent());
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(panel->footer(), nullptr);
    ASSERT_TRUE(waitFor([&] { return panel->footer()->settingsButton()->isVisible(); }, patience));

    QTest::mouseClick(panel->footer()->settingsButton(), Qt::LeftButton);
    ASSERT_TRUE(waitFor([&] { return !item.panel().isVisible(); }, patience));
    EXPECT_FALSE(item.navigation().keepAwakeOpen());
    ASSERT_NE(item.settings().window(), nullptr);
    ASSERT_TRUE(waitFor([&] { return item.settings().window()->isVisible(); }, patience));
    processEventsFor(std::chrono::milliseconds(500));
    saveScreen(QStringLiteral("tray-settings-open"));

    QPointer<QWidget> first = item.settings().window();
    first->close();
    ASSERT_TRUE(waitFor(
        [&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return first.isNull() && item.settings().window() == nullptr;
        },
        patience));
    item.navigation().openSettings();
    ASSERT_NE(item.settings().window(), nullptr);
    EXPECT_NE(item.settings().window(), first.data());
    item.settings().window()->close();
}

TEST_F(TrayTest, AContentThatGrowsRefitsThePanelOnceKeepingItsTopEdge)
{
    auto item = makeItem(200);
    pointAtTray(QPoint(600, 12));
    item->openPanel();
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible() && item->panel().height() == 200; }, patience));
    processEventsFor(std::chrono::milliseconds(200));
    const int top = item->panel().y();

    int resizes = 0;
    struct Counter : QObject {
        int &count;
        explicit Counter(int &c) : count(c) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::Resize)
                ++count;
            return false;
        }
    } counter(resizes);
    item->panel().installEventFilter(&counter);
    content->grow(360);
    ASSERT_TRUE(waitFor([&] { return item->panel().height() == 360; }, patience));
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_EQ(resizes, 1);
    EXPECT_EQ(item->panel().y(), top);
    item->panel().removeEventFilter(&counter);
    item->closePanel();
}

TEST_F(TrayTest, APanelTallerThanTheScreenIsCutToItAndScrolls)
{
    auto item = makeItem(TrayDesktop::screenHeight + 100);
    pointAtTray(QPoint(600, 12));
    item->openPanel();
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    // 6 px from the top and the bottom of the screen, the only area there is here.
    EXPECT_EQ(item->panel().geometry(), QRect(592, 6, 340, TrayDesktop::screenHeight - 12));
    auto *scroll = item->panel().findChild<QScrollArea *>();
    ASSERT_NE(scroll, nullptr);
    ASSERT_TRUE(waitFor([&] { return scroll->verticalScrollBar()->maximum() > 0; }, patience));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The content's last pixel row can be brought into view.
    EXPECT_EQ(content->mapTo(scroll->viewport(), QPoint(0, content->height())).y(), scroll->viewport()->height());
    item->closePanel();
}

// The screen's one RandR monitor replaced by a smaller one, as a resolution change would, and
// given back at the end.
class SmallerMonitor {
public:
    explicit SmallerMonitor(QRect area)
    {
        const QString geometry =
            QStringLiteral("%1/200x%2/150+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y());
        m_ok = xrandr({QStringLiteral("--setmonitor"), QStringLiteral("small"), geometry, QStringLiteral("screen")});
    }
    ~SmallerMonitor()
    {
        xrandr({QStringLiteral("--delmonitor"), QStringLiteral("small")});
        waitFor([] { return QGuiApplication::primaryScreen()->geometry().width() == TrayDesktop::screenWidth; },
                patience);
    }
    bool ok() const { return m_ok; }

private:
    static bool xrandr(const QStringList &arguments)
    {
        QProcess process;
        process.start(QStringLiteral("xrandr"), arguments);
        return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }
    bool m_ok = false;
};

TEST_F(TrayTest, AScreenThatShrinksUnderTheOpenPanelTakesItInside)
{
    auto item = makeItem();
    pointAtTray(QPoint(1200, 12));
    item->openPanel();
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    ASSERT_EQ(item->panel().geometry(), QRect(1280 - 340 - 8, 26, 340, 240));

    const QRect small(0, 0, 800, 600);
    SmallerMonitor monitor(small);
    ASSERT_TRUE(monitor.ok());
    // Placed again inside, 8 px from the right edge, or closed: never left where no screen shows it.
    EXPECT_TRUE(waitFor([&] { return !item->panelOpen() || small.contains(item->panel().geometry()); }, patience))
        << item->panel().geometry().x() << "," << item->panel().geometry().y();
    if (item->panelOpen()) {
        EXPECT_TRUE(item->panel().isVisible());
        EXPECT_EQ(item->panel().geometry().right() + 1, small.right() + 1 - 8);
    } else {
        EXPECT_FALSE(item->panel().isVisible());
    }
    item->closePanel();
}

TEST_F(TrayTest, ThePanelOfAgentsOnTheScreen)
{
    StatusItemController item(*rig.controller, fakeDesktopPorts());
    pointAtTray(QPoint(1200, 12));
    item.openPanel();
    ASSERT_TRUE(waitFor([&] { return item.panel().isVisible(); }, patience));
    EXPECT_NE(dynamic_cast<PanelView *>(item.panelContent()), nullptr);
    EXPECT_TRUE(waitFor(
        [&] {
            return item.panel().width() == 340 && item.panel().height() == item.panelContent()->sizeHint().height();
        },
        patience))
        << item.panel().width() << "x" << item.panel().height();
    processEventsFor(std::chrono::milliseconds(300)); // painted, for the picture
    saveScreen(QStringLiteral("tray-real-panel"));
    item.closePanel();
}

TEST_F(TrayTest, APanelOpenedAgainRightAfterClosingStaysOpen)
{
    auto item = makeItem();
    pointAtTray(QPoint(1200, 12));
    // Closing gives up the focus, which the X11 platform reports only a moment later (100 ms in
    // Qt 6); a click in that moment opens the panel again, and that click wins.
    for (const int ms : {30, 80, 90, 93, 95, 97, 99}) {
        item->openPanel();
        ASSERT_TRUE(waitFor([&] { return item->panel().isActiveWindow(); }, patience));
        item->closePanel();
        processEventsFor(std::chrono::milliseconds(ms));
        item->openPanel();
        processEventsFor(std::chrono::milliseconds(300));
        EXPECT_TRUE(item->panel().isVisible()) << "opened again " << ms << " ms after closing";
        EXPECT_TRUE(item->panelOpen()) << ms;
        item->closePanel();
        processEventsFor(std::chrono::milliseconds(150));
    }
}

TEST_F(TrayTest, WithoutACompositorEveryPixelTheRoundedCornersKeepIsThePanelsFill)
{
    auto item = makeItem();
    pointAtTray(QPoint(1200, 12));
    item->openPanel();
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    ASSERT_FALSE(item->panel().translucent());
    const QRgb fill = Theme::panelWindowFill(false).rgb();
    const int corner = static_cast<int>(Theme::panelCornerRadius) + 2;
    // The first paint after mapping may come late on a loaded machine: the screen is looked at until
    // it shows the panel.
    int wrong = -1;
    const auto rightOnScreen = [&] {
        const QRect frame = item->panel().geometry();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QRegion shape = item->panel().mask();
        if (shape.isEmpty())
            return false;
        wrong = 0;
        for (const QPoint origin : {QPoint(0, 0), QPoint(frame.width() - corner, 0), QPoint(0, frame.height() - corner),
                                    QPoint(frame.width() - corner, frame.height() - corner)}) {
            for (int y = origin.y(); y < origin.y() + corner; ++y)
                for (int x = origin.x(); x < origin.x() + corner; ++x)
                    if (shape.contains(QPoint(x, y)) && screen.pixel(frame.topLeft() + QPoint(x, y)) != fill)
                        ++wrong;
        }
        return wrong == 0;
    };
    EXPECT_TRUE(waitFor(rightOnScreen, patience)) << wrong << " pixels inside the panel's shape are not its fill";
    item->closePanel();
}

// A compositing manager announces itself by owning _NET_WM_CM_S0; here the test owns it.
class FakeCompositor {
public:
    FakeCompositor()
    {
        m_connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
        m_window = xcb_generate_id(m_connection);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_selection = atom("_NET_WM_CM_S0");
        xcb_set_selection_owner(m_connection, m_window, m_selection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }
    ~FakeCompositor()
    {
        xcb_set_selection_owner(m_connection, XCB_NONE, m_selection, XCB_CURRENT_TIME);
        xcb_destroy_window(m_connection, m_window);
        xcb_flush(m_connection);
    }

private:
    xcb_atom_t atom(const char *name)
    {
        xcb_intern_atom_reply_t *reply =
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::strlen(name), name), nullptr);
        xcb_atom_t result = XCB_ATOM_NONE;
        if (reply)
            result = reply->atom;
        std::free(reply);
        return result;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = 0;
    xcb_atom_t m_selection = XCB_ATOM_NONE;
};

TEST_F(TrayTest, ThePanelIsTranslucentWhileACompositorRunsAndOpaqueOtherwise)
{
    auto item = makeItem();
    item->openPanel();
    EXPECT_FALSE(item->panel().translucent());
    EXPECT_FALSE(item->panel().testAttribute(Qt::WA_TranslucentBackground));
    item->closePanel();
    {
        FakeCompositor compositor;
        item->openPanel();
        EXPECT_TRUE(item->panel().translucent());
        EXPECT_TRUE(item->panel().testAttribute(Qt::WA_TranslucentBackground));
        ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
        item->closePanel();
    }
    item->openPanel();
    EXPECT_FALSE(item->panel().translucent());
    item->closePanel();
}

} // namespace

namespace {

// Keeps a window's activation from the rest of the application, as when another grab or a screen
// locker takes over before the window manager gives the panel the focus.
class ActivationSwallower : public QObject {
public:
    explicit ActivationSwallower(QObject *window) : m_window(window) { qApp->installEventFilter(this); }
    ~ActivationSwallower() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == m_window && event->type() == QEvent::WindowActivate;
    }

private:
    QObject *m_window;
};

// The X focus leaves tamb's windows for no window of its own.
void focusElsewhere()
{
    xcb_connection_t *connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

} // namespace

// Showing the panel again is for the click that opened it a moment ago; a panel taken away long
// after its opening, never having held the focus, stays closed instead of coming back over
// whatever took it.
TEST_F(TrayTest, APanelTakenAwayLongAfterItsClickStaysClosed)
{
    auto item = makeItem();
    pointAtTray(QPoint(1200, 12));
    const ActivationSwallower swallower(&item->panel());
    item->openPanel();
    ASSERT_TRUE(waitFor([&] { return item->panel().isVisible(); }, patience));
    processEventsFor(std::chrono::milliseconds(800));

    focusElsewhere();
    ASSERT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, patience));
    item->panel().hide();
    processEventsFor(std::chrono::milliseconds(300));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_FALSE(item->panelOpen());
}

// Right after the click the panel comes back once, not every time it is taken away.
TEST_F(TrayTest, APanelTakenAwayAgainRightAfterItsClickStaysClosed)
{
    auto item = makeItem();
    pointAtTray(QPoint(1200, 12));
    const ActivationSwallower swallower(&item->panel());
    item->openPanel();
    focusElsewhere();
    ASSERT_TRUE(waitFor([] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }, patience));
    for (int time = 0; time < 2; ++time) {
        item->panel().hide();
        processEventsFor(std::chrono::milliseconds(50));
    }
    processEventsFor(std::chrono::milliseconds(250));
    EXPECT_FALSE(item->panel().isVisible());
    EXPECT_FALSE(item->panelOpen());
}
