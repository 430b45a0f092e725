'''tamb on a real desktop: Xvfb, openbox, tint2 (an XEmbed tray) and xfce4-panel (a
StatusNotifierItem host), real X input from xdotool and screenshots from ImageMagick's `import`,
kept in the build's desktop-shots folder for a person to look at.

Usage: desktop_test.py TAMB_EXECUTABLE SHOTS_DIRECTORY [unittest arguments]
'''

import json
import os
import sys
import time
import unittest

from desktop import BAR, DARK, LIGHT, SCREEN, Desktop, hold_still, wait_for

TAMB = None
SHOTS = None
desktop = None

GAP = 6  # the panel's distance from the bar


def setUpModule():
    global desktop
    desktop = Desktop(TAMB, SHOTS)
    desktop.start()


def tearDownModule():
    desktop.close()


class Scenario(unittest.TestCase):
    '''A bar and tamb on it; each test leaves the panel closed.'''

    def tearDown(self):
        # Shown only when the run fails: what tamb noted during this test.
        print('\n'.join(['events.log of ' + self.id() + ':'] + desktop.log().splitlines()[-12:]), file=sys.stderr)
        desktop.key('Escape')
        if desktop.panel():
            desktop.key('Escape')
        wait_for(lambda: desktop.panel() is None, what='the panel to close')

    def click_icon(self, button=1):
        desktop.click(*self.icon_centre, button=button)

    def open_panel(self):
        self.click_icon()
        return wait_for(desktop.panel, what='the panel to open')

    def assert_inside_work_area(self, frame, at_bottom):
        x, y, w, h = frame
        area = desktop.work_area()
        self.assertGreaterEqual(x, area[0])
        self.assertLessEqual(x + w, area[0] + area[2])
        if at_bottom:
            self.assertEqual(y + h, area[1] + area[3] - GAP, frame)
        else:
            self.assertEqual(y, area[1] + GAP, frame)

    def find_icon(self, background, at_bottom, name):
        count, box = desktop.find_icon(background, at_bottom, name)
        self.icon_centre = (box[0] + box[2] // 2, box[1] + box[3] // 2)
        return count, box


class OnTint2(Scenario):
    '''tint2 along the top, light, and one tamb for all the tests of the class.'''

    @classmethod
    def setUpClass(cls):
        desktop.start_tint2(LIGHT)
        desktop.start_tamb()

    @classmethod
    def tearDownClass(cls):
        desktop.stop_tamb()
        desktop.stop('bar')

    def setUp(self):
        self.find_icon(LIGHT, False, 'tint2-light-bar')


class XEmbedTray(OnTint2):
    '''tint2: the icon is a window of tamb's own, drawn with tamb's pixels.'''

    def test_1_the_eye_reads_on_a_light_and_a_dark_bar(self):
        count, _ = self.find_icon(LIGHT, False, 'tint2-light-bar')
        self.assertGreater(count, 30)
        desktop.start_tint2(DARK)
        count, _ = self.find_icon(DARK, False, 'tint2-dark-bar')
        self.assertGreater(count, 30)
        desktop.start_tint2(LIGHT)

    def test_2_click_second_click_click_outside_and_escape(self):
        frame = self.open_panel()
        self.assert_inside_work_area(frame, at_bottom=False)
        desktop.screenshot('tint2-panel-open')
        self.click_icon()
        wait_for(lambda: desktop.panel() is None, what='a second click to close the panel')
        self.open_panel()
        desktop.click(300, 500)
        wait_for(lambda: desktop.panel() is None, what='a click outside to close the panel')
        self.assertIn('closing', desktop.log().splitlines()[-1])
        self.open_panel()
        desktop.key('Escape')
        wait_for(lambda: desktop.panel() is None, what='Escape to close the panel')

    def test_3_three_clicks_350_ms_apart_open_close_open(self):
        for _ in range(3):
            self.click_icon()
            time.sleep(0.35)  # the user's rhythm, not a wait for tamb
        wait_for(desktop.panel, what='the third click to open the panel')
        self.assertTrue(hold_still(lambda: desktop.panel() is not None, 1.0), 'a late report closed the panel')

    def test_4_right_click_with_the_panel_open_shows_the_menu(self):
        self.open_panel()
        self.click_icon(button=3)
        wait_for(desktop.menu, what="tamb's menu")
        desktop.screenshot('tint2-menu')
        self.assertIsNone(desktop.panel())

    def test_9_qt_says_nothing(self):
        self.assertEqual(desktop.tamb_stderr(), '')

    def test_5_above_a_bottom_bar(self):
        desktop.start_tint2(LIGHT, at_bottom=True)
        try:
            self.find_icon(LIGHT, True, 'tint2-bottom-bar')
            frame = self.open_panel()
            self.assert_inside_work_area(frame, at_bottom=True)
            desktop.screenshot('tint2-bottom-panel-open')
            desktop.key('Escape')
        finally:
            desktop.start_tint2(LIGHT)


class LateTray(Scenario):
    '''No tray at start, tint2 later: tamb says so at once, then takes the tray when it comes.'''

    def tearDown(self):
        super().tearDown()
        desktop.stop_tamb()
        desktop.stop('bar')

    def test_a_tray_that_comes_later_is_logged_and_used(self):
        desktop.start_tamb()
        wait_for(lambda: 'tray: no tray available' in desktop.log(), what='the no-tray line in events.log')
        desktop.start_tint2(LIGHT)
        wait_for(lambda: 'tray: a tray appeared' in desktop.log(), what='the new tray in events.log')
        self.find_icon(LIGHT, False, 'late-tray')
        frame = self.open_panel()
        self.assert_inside_work_area(frame, at_bottom=False)
        # The icon's geometry is the tray's now: a click on it is the icon's, not an outside click.
        self.click_icon()
        wait_for(lambda: desktop.panel() is None, what='a second click to close the panel')
        last = [line for line in desktop.log().splitlines() if 'outside click' in line][-1]
        self.assertNotIn('icon=-', last)
        self.assertIn('ignored (icon)', last)


class StatusNotifierHost(Scenario):
    '''xfce4-panel: the host draws the icon it is given (by name, tinted, or from the pixels) and
    reports clicks over D-Bus with no icon geometry.'''

    def start(self, background, dark, at_bottom=False):
        desktop.stop_tamb()
        desktop.start_xfce_panel(background, dark, at_bottom)
        desktop.start_tamb()

    def tearDown(self):
        super().tearDown()
        self.assertEqual(desktop.tamb_stderr(), '')
        desktop.stop_tamb()
        desktop.stop('bar')

    def test_1_the_eye_reads_on_a_light_and_a_dark_panel(self):
        for background, dark, name in ((LIGHT, False, 'xfce-light-panel'), (DARK, True, 'xfce-dark-panel')):
            self.start(background, dark)
            count, _ = self.find_icon(background, False, name)
            self.assertGreater(count, 30, name)
            # Given by name, so the host tints it to its own text colour.
            self.assertEqual(desktop.item_icon_name(), 'tamb-resting-symbolic')

    def test_2_three_clicks_350_ms_apart_and_a_right_click_with_the_panel_open(self):
        self.start(LIGHT, False)
        self.find_icon(LIGHT, False, 'xfce-light-panel')
        for _ in range(3):
            self.click_icon()
            time.sleep(0.35)  # the user's rhythm, not a wait for tamb
        frame = wait_for(desktop.panel, what='the third click to open the panel')
        self.assertTrue(hold_still(lambda: desktop.panel() is not None, 1.0), 'a late report closed the panel')
        # No icon geometry: under the bar all the same, not at the click point inside it.
        self.assert_inside_work_area(frame, at_bottom=False)
        desktop.screenshot('xfce-panel-open')
        self.click_icon(button=3)
        wait_for(desktop.menu, what="tamb's menu")
        desktop.screenshot('xfce-menu')
        self.assertIsNone(desktop.panel())

    def test_3_open_from_the_hosts_menu_hangs_the_panel_under_the_bar(self):
        self.start(LIGHT, False)
        self.find_icon(LIGHT, False, 'xfce-light-panel')
        self.click_icon(button=3)
        # The host's own menu drops under the icon, "Open" first: click it there, below the bar.
        wait_for(lambda: desktop.screenshot('xfce-host-menu').ink((1100, BAR, 180, 30), (0, 0, 0))[0] > 100,
                 what="the host's menu")
        desktop.click(self.icon_centre[0] - 50, BAR + 16)
        frame = wait_for(desktop.panel, what='"Open" to open the panel')
        self.assert_inside_work_area(frame, at_bottom=False)

    def test_4_above_a_bottom_panel(self):
        self.start(LIGHT, False, at_bottom=True)
        self.find_icon(LIGHT, True, 'xfce-bottom-panel')
        frame = self.open_panel()
        self.assert_inside_work_area(frame, at_bottom=True)
        desktop.screenshot('xfce-bottom-panel-open')


class SettingsWindow(OnTint2):
    '''The gear and the settings window, on tint2.'''

    def tearDown(self):
        desktop.close_windows('^tamb Settings$')
        wait_for(lambda: self.settings() is None, what='the settings window to close')
        super().tearDown()

    def settings(self):
        windows = desktop.visible_windows('^tamb Settings$')
        return windows[0] if windows else None

    def state(self, window):
        return desktop.x('xprop', '-id', str(window), 'WM_STATE')

    def click_gear(self):
        x, y, w, h = self.open_panel()
        # The gear sits at the right of the footer, left of the "…" menu.
        desktop.click(x + w - 53, y + h - 19)
        return wait_for(self.settings, what='the settings window')

    def config(self):
        with open(desktop.config_file()) as f:
            return f.read()

    def test_1_the_gear_opens_the_settings_and_brings_back_a_minimised_one(self):
        window = self.click_gear()
        wait_for(lambda: 'Normal' in self.state(window), what='a mapped window')
        desktop.screenshot('settings-open')
        desktop.x('xdotool', 'windowminimize', str(window))
        wait_for(lambda: 'Iconic' in self.state(window), what='a minimised window')
        again = self.click_gear()
        wait_for(lambda: 'Normal' in self.state(again), what='the gear to bring the window back')
        desktop.screenshot('settings-brought-back')

    def test_2_the_wheel_over_a_picker_changes_nothing_and_a_chosen_entry_saves(self):
        window = self.click_gear()
        before = self.config()
        x, y, w, h = desktop.geometry(window)
        # The two columns of hold pickers ("Plugged in", "On battery"), every 12 px down the
        # window, the wheel both ways.
        for column in (437, 541):
            for row in range(y + 40, y + h - 20, 12):
                desktop.x('xdotool', 'mousemove', str(x + column), str(row), 'click', '--repeat', '2', '5',
                          'click', '--repeat', '2', '4')
        desktop.screenshot('settings-after-wheel')
        self.assertEqual(self.config(), before)

        # Choosing from the first picker's menu ("Working", plugged in) saves.
        desktop.x('xdotool', 'search', '--name', '^tamb Settings$', 'windowactivate', '--sync')
        desktop.click(x + 437, y + 212)
        time.sleep(0.3)  # the menu's own opening animation; choosing below waits on the file
        desktop.key('Down')
        desktop.key('Return')
        wait_for(lambda: self.config() != before, what='the chosen entry to be saved')
        self.assertEqual(json.loads(self.config()).keys(), json.loads(before).keys())


class PortalWithoutGnomeSession(unittest.TestCase):
    '''The desktop portal and its GTK backend installed with no GNOME session manager, as XFCE and
    MATE have it: the portal refuses to inhibit suspend through its request (Response 2), and a busy
    session must still end with an inhibitor that holds: logind's, on a system bus of the test's
    own with python-dbusmock's logind.'''

    PORTAL = '/usr/libexec/xdg-desktop-portal'

    def setUp(self):
        if not os.path.exists(self.PORTAL) or not os.path.exists(self.PORTAL + '-gtk'):
            self.skipTest('xdg-desktop-portal and xdg-desktop-portal-gtk are not installed')
        self.system_address = desktop.start_system_bus_with_logind()

    def tearDown(self):
        print('\n'.join(['events.log of ' + self.id() + ':'] + desktop.log().splitlines()[-12:]), file=sys.stderr)
        desktop.stop_tamb()
        desktop.stop('logind')
        desktop.stop('system-bus')
        # The other scenarios' tambs read the same session directory.
        if os.path.exists(self.session_file()):
            os.remove(self.session_file())

    def session_file(self):
        return desktop.root + '/.claude/sessions/busy.json'

    def test_a_busy_session_is_held_by_logind_after_the_portal_refuses(self):
        os.makedirs(os.path.dirname(self.session_file()), exist_ok=True)
        with open(self.session_file(), 'w') as f:
            json.dump({'pid': os.getpid(), 'status': 'busy'}, f)
        desktop.start_tamb({'DBUS_SYSTEM_BUS_ADDRESS': self.system_address})
        wait_for(lambda: 'tamb: claude-code working' in desktop.logind_inhibitors(self.system_address),
                 what="logind's inhibitor")
        # The portal was there and asked: the bus started it for tamb.
        self.assertTrue(desktop.name_owned('org.freedesktop.portal.Desktop'))
        # The portal's refusal is told with logind's grant.
        wait_for(lambda: 'inhibitor held by org.freedesktop.login1; refused before: '
                 'org.freedesktop.portal.Desktop: request answered 2, not granted' in desktop.log(),
                 what="the portal's refusal in the log")
        self.assertIn('holding: claude-code working', desktop.log())
        self.assertNotIn('inhibitor refused', desktop.log())


def main():
    global TAMB, SHOTS
    TAMB, SHOTS = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)


if __name__ == '__main__':
    main()
