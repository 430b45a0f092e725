'''tamb on a real desktop: Xvfb, openbox, tint2 (an XEmbed tray) and xfce4-panel (a
StatusNotifierItem host), real X input from xdotool and screenshots from ImageMagick's `import`,
kept in the build's desktop-shots folder for a person to look at.

Usage: desktop_test.py TAMB_EXECUTABLE SHOTS_DIRECTORY [unittest arguments]
'''

import json
import os
import re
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

    def find_icon(self, background, at_bottom, name, bar=None):
        count, box = desktop.find_icon(background, at_bottom, name, bar)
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
        shown = desktop.viewable_windows()
        desktop.click(x + 437, y + 212)
        desktop.new_window(shown, "the picker's list")
        desktop.key('Down')
        desktop.key('Return')
        wait_for(lambda: self.config() != before, what='the chosen entry to be saved')
        self.assertEqual(json.loads(self.config()).keys(), json.loads(before).keys())


def inside(frame, box):
    x, y, w, h = frame
    return x >= box[0] and y >= box[1] and x + w <= box[0] + box[2] and y + h <= box[1] + box[3]


class ChangingScreens(Scenario):
    '''The screen split into RandR monitors: the panel keeps to the work area of the icon's monitor
    from a fresh start on, and follows a monitor that shrinks or goes away while it is open.'''

    HALF = SCREEN[0] // 2

    def tearDown(self):
        super().tearDown()
        desktop.stop_tamb()
        desktop.stop('bar')
        desktop.reset_monitors()

    def wait_placed_inside_or_closed(self, box, name):
        def settled():
            frame = desktop.panel()
            if frame is None:
                return 'closed'
            return frame if inside(frame, box) else None
        found = wait_for(settled, what='the panel inside %s or closed' % (box,))
        desktop.screenshot(name)
        return found

    def start_on_two_monitors(self, name):
        '''Two monitors side by side, tint2 on the right one and tamb in its tray; returns the
        right monitor's box.'''
        right = (self.HALF, 0, SCREEN[0] - self.HALF, SCREEN[1])
        desktop.set_monitors(('left', 0, 0, self.HALF, SCREEN[1]), ('right',) + right)
        desktop.start_tint2(LIGHT, monitor=2)
        desktop.start_tamb()
        self.find_icon(LIGHT, False, name, bar=(right[0], 0, right[2], BAR))
        return right

    def test_1_two_monitors_at_start_and_the_icons_monitor_going_away(self):
        right = self.start_on_two_monitors('monitors-two')
        frame = self.open_panel()
        desktop.screenshot('monitors-two-panel-open')
        self.assertTrue(inside(frame, right), frame)
        self.assertEqual(frame[1], BAR + GAP, frame)

        desktop.remove_monitor('right')
        found = self.wait_placed_inside_or_closed((0, 0, self.HALF, SCREEN[1]), 'monitors-right-gone')
        if found != 'closed':
            # The bar moves to the remaining monitor when it gets round to it, and the window
            # manager's work area follows later still: the panel must not cover the bar, but
            # its gap may be measured from the area as it stood a moment before.
            self.assertGreaterEqual(found[1], BAR, found)

    def test_3_the_gear_on_the_right_monitor_opens_the_settings_there(self):
        right = self.start_on_two_monitors('monitors-settings')
        x, y, w, h = self.open_panel()
        desktop.click(x + w - 53, y + h - 19)  # the gear
        window = wait_for(lambda: (desktop.visible_windows('^tamb Settings$') or [None])[0],
                          what='the settings window')
        self.addCleanup(lambda: desktop.close_windows('^tamb Settings$'))
        frame = wait_for(lambda: (lambda f: f if inside(f, right) else None)(desktop.geometry(window)),
                         what='the settings window on the right monitor %s' % (right,))
        desktop.screenshot('monitors-settings-on-the-right')
        # Centred across the monitor, give or take the window manager's frame.
        self.assertLessEqual(abs(frame[0] + frame[2] // 2 - (right[0] + right[2] // 2)), 8, frame)

    def test_2_the_screen_shrinks_under_the_open_panel(self):
        small = (0, 0, 800, 600)
        desktop.start_xfce_panel(LIGHT, False)
        desktop.start_tamb()
        self.find_icon(LIGHT, False, 'shrink-before')
        frame = self.open_panel()
        self.assertFalse(inside(frame, small), 'the panel should start beyond the smaller screen')

        desktop.set_monitors(('small',) + small)
        found = self.wait_placed_inside_or_closed(small, 'shrink-after')
        if found != 'closed':
            self.assertGreaterEqual(found[1], BAR + GAP, found)
            desktop.key('Escape')
            wait_for(lambda: desktop.panel() is None, what='Escape to close the panel')
        # No grab is left behind: the next click on the eye (where the bar keeps it) opens the
        # panel, inside the screen.
        self.find_icon(LIGHT, False, 'shrink-bar')
        self.assertTrue(inside(self.open_panel(), small))


class PanelEdges(Scenario):
    '''The opaque panel where no compositor runs, at the scale factors people set: its last pixel row
    is its fill, and its four corners are cut alike.'''

    def tearDown(self):
        super().tearDown()
        desktop.stop_tamb()
        desktop.stop('bar')

    def edges(self, scale):
        desktop.start_tint2(LIGHT)
        desktop.start_tamb({'QT_SCALE_FACTOR': str(scale)} if scale != 1 else None)
        self.find_icon(LIGHT, False, 'edges-bar-%s' % scale)
        x, y, w, h = self.open_panel()

        def rows(image):
            return [[image.pixel(x + i, row) for i in range(w)] for row in (y, y + h - 2, y + h - 1)]

        # The first paint after mapping may come late on a loaded machine: after a moment, the rows
        # looked at must read the same in two screenshots in a row.
        time.sleep(0.3)
        last = [None]

        def settled():
            image = desktop.screenshot('edges-panel-%s' % scale)
            now = rows(image)
            same, last[0] = now == last[0], now
            return image if same else None
        image = wait_for(settled, what='the panel to be painted')
        fill = image.pixel(x + w // 2, y + h - 2)  # the footer's quiet middle, a row up

        def insets(row):
            kept = [i for i in range(w) if image.pixel(x + i, row) == fill]
            return (kept[0], w - 1 - kept[-1]) if kept else None
        return fill, [image.pixel(x + i, y + h - 1) for i in range(w // 4, 3 * w // 4)], insets(y), insets(y + h - 1)

    def test_the_last_row_is_the_fill_at_1_25(self):
        fill, last_row, _, _ = self.edges(1.25)
        self.assertEqual(set(last_row), {fill})

    def test_the_last_row_is_the_fill_at_1_5(self):
        fill, last_row, _, _ = self.edges(1.5)
        self.assertEqual(set(last_row), {fill})

    def test_the_four_corners_are_cut_alike(self):
        _, _, top, bottom = self.edges(1)
        self.assertIsNotNone(top)
        self.assertEqual(top[0], top[1])
        self.assertEqual(top, bottom)


class RapidClicks(OnTint2):
    '''Clicks on the eye faster than the window system settles the focus: the last one wins.'''

    def test_three_clicks_100_ms_apart_leave_the_panel_open(self):
        x, y = self.icon_centre
        for attempt in range(6):
            clicks = desktop.log_count('panel: icon clicked')
            desktop.x('xdotool', 'mousemove', str(x), str(y), 'click', '--repeat', '3', '--delay', '100', '1')
            wait_for(lambda: desktop.log_count('panel: icon clicked') >= clicks + 3, what='tamb to take the clicks')
            self.assertIn('opening', desktop.log().splitlines()[-1])
            wait_for(desktop.panel, timeout=5, what='the panel to open in round %d' % attempt)
            self.assertTrue(hold_still(lambda: desktop.panel() is not None, 0.5), 'closed in round %d' % attempt)
            desktop.key('Escape')
            wait_for(lambda: desktop.panel() is None, what='Escape to close the panel')


class SettingsKeyboard(OnTint2):
    '''A walk through the settings window with the keyboard alone.'''

    settings = SettingsWindow.settings
    click_gear = SettingsWindow.click_gear
    config = SettingsWindow.config

    def tearDown(self):
        desktop.close_windows('^tamb Settings$')
        wait_for(lambda: self.settings() is None, what='the settings window to close')
        Scenario.tearDown(self)

    def autostart_entry(self):
        return os.path.exists(desktop.env['XDG_CONFIG_HOME'] + '/autostart/tamb.desktop')

    def test_tab_shift_tab_return_and_space_reach_and_press_the_controls(self):
        window = self.click_gear()
        desktop.x('xdotool', 'windowactivate', '--sync', str(window))
        before = json.loads(self.config())
        # The window opens with the first control focused, the mains picker of "Working": Return
        # opens its menu, where the arrows and Return choose.
        shown = desktop.viewable_windows()
        desktop.key('Return')
        desktop.new_window(shown, "the picker's list")
        desktop.key('Down')
        desktop.key('Return')
        wait_for(lambda: json.loads(self.config()) != before, what='the entry chosen with the keyboard')
        # On past the seven other pickers and "Open" to "Restore Defaults", now enabled; Space.
        for _ in range(9):
            desktop.key('Tab')
        desktop.screenshot('settings-keyboard-on-restore-defaults')
        desktop.key('space')
        wait_for(lambda: json.loads(self.config()) == before, what='Restore Defaults pressed with Space')
        # Restore Defaults, disabled again, handed the focus on to "Set Up…"; one Tab more is the
        # launch-at-login switch, the last control, which Space and Return flip.
        desktop.key('Tab')
        desktop.key('space')
        wait_for(self.autostart_entry, what='launch at login switched on with Space')
        time.sleep(0.3)  # the switch's own glide, for the picture
        desktop.screenshot('settings-keyboard-on-launch-at-login')
        desktop.key('Return')
        wait_for(lambda: not self.autostart_entry(), what='launch at login switched off with Return')
        # Shift+Tab goes back: "Set Up…", then "Open" (the disabled "Restore Defaults" passed by).
        desktop.key('shift+Tab')
        desktop.key('shift+Tab')
        desktop.screenshot('settings-keyboard-on-open')


class SettingsOnSmallScreens(unittest.TestCase):
    '''The settings window on the common small laptop screens, each a desktop of its own: it fits
    the work area with its title bar, and its last section scrolls into view and works.'''

    def show_settings(self, screen, at_bottom, name, scale=1):
        small = Desktop(TAMB, SHOTS, screen)
        self.addCleanup(small.close)
        small.start()
        small.start_tint2(LIGHT, at_bottom)
        small.start_tamb({'QT_SCALE_FACTOR': str(scale)} if scale != 1 else None)
        _, box = small.find_icon(LIGHT, at_bottom, name + '-bar')
        small.click(box[0] + box[2] // 2, box[1] + box[3] // 2)
        x, y, w, h = wait_for(small.panel, what='the panel to open')
        small.click(x + w - 53 * scale, y + h - 19 * scale)  # the gear
        window = wait_for(lambda: (small.visible_windows('^tamb Settings$') or [None])[0],
                          what='the settings window')
        area = small.work_area()

        def framed_inside():
            extents = re.search(r'= (\d+), (\d+), (\d+), (\d+)',
                                small.x('xprop', '-id', str(window), '_NET_FRAME_EXTENTS'))
            if not extents:
                return None
            left, right, top, bottom = (int(v) for v in extents.groups())
            gx, gy, gw, gh = small.geometry(window)
            frame = (gx - left, gy - top, gw + left + right, gh + top + bottom)
            inside = frame[0] >= area[0] and frame[1] >= area[1] and \
                frame[0] + frame[2] <= area[0] + area[2] and frame[1] + frame[3] <= area[1] + area[3]
            return frame if inside else None

        frame = wait_for(framed_inside, what='the whole settings window inside the work area %s' % (area,))
        self.assertEqual(small.geometry(window)[2], 600 * scale)
        small.screenshot(name + '-settings')

        # Shift+Tab from the first control wraps to the last, the launch-at-login switch, which the
        # window scrolls into view; Space turns it on.
        small.x('xdotool', 'windowactivate', '--sync', str(window))
        small.key('shift+Tab')
        small.key('space')
        wait_for(lambda: os.path.exists(small.env['XDG_CONFIG_HOME'] + '/autostart/tamb.desktop'),
                 what='launch at login switched on in the last section')
        time.sleep(0.3)  # the switch's own glide, for the picture
        small.screenshot(name + '-last-section')
        return frame

    def test_1366_by_768_under_a_top_bar(self):
        self.show_settings((1366, 768), False, 'small-1366x768-top')

    def test_1366_by_768_at_scale_2_under_a_top_bar(self):
        self.show_settings((1366, 768), False, 'small-1366x768-scale-2', scale=2)

    def test_1280_by_720_above_a_bottom_bar(self):
        self.show_settings((1280, 720), True, 'small-1280x720-bottom')


def luminance(colour):
    def channel(c):
        c /= 255
        return c / 12.92 if c <= 0.03928 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in colour)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = luminance(a), luminance(b)
    return (max(la, lb) + 0.05) / (min(la, lb) + 0.05)


class MateNotificationArea(Scenario):
    '''mate-panel's notification area shows a symbolic icon's grey as it is: the eye must come as
    pixels that stand out from its light bar.'''

    def tearDown(self):
        super().tearDown()
        desktop.stop_tamb()
        desktop.stop_mate_panel()

    def test_the_eye_stands_out_from_the_light_bar(self):
        desktop.stop_tamb()
        desktop.start_mate_panel()
        desktop.start_tamb()
        # Its default theme is light.
        bar = wait_for(lambda: (lambda p: p if sum(p) > 3 * 200 else None)(
            desktop.screenshot('mate-bar').pixel(4, BAR // 2)), what='a light bar drawn')
        count, _ = self.find_icon(bar, False, 'mate-light-panel')
        self.assertGreater(count, 30)
        # The icon is the bar's rightmost 22 px of ink (the notification area's handle stands left
        # of it): enough of it at 3:1 or more against the bar.
        shot = desktop.screenshot('mate-light-panel')
        _, (x, _, w, _) = shot.ink((0, 0, SCREEN[0], BAR), bar, difference=20)
        icon = [shot.pixel(px, py) for px in range(x + w - 22, x + w) for py in range(BAR)]
        self.assertGreater(sum(contrast(pixel, bar) >= 3.0 for pixel in icon), 20)
        # No name for this host: a name would bring the installed grey back.
        self.assertEqual(desktop.item_icon_name(), '')


class PanelByPointerAndKeyboard(OnTint2):
    '''One agent in the panel, worked with real pointer moves and real keys.'''

    @classmethod
    def setUpClass(cls):
        desktop.claude_session('api')
        super().setUpClass()

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        desktop.claude_session(None)

    def sections(self):
        '''The open panel's frame and the y of its separators, once the agent's row shows.'''
        frame = self.open_panel()
        lines = wait_for(lambda: (lambda found: found if len(found) == 3 else None)(
            desktop.panel_hairlines(desktop.screenshot('panel-sections'), frame)), what='the panel laid out')
        return frame, lines

    def tab_to_the_row(self, frame, header):
        '''Tabs onto the agent's row and returns the screenshot with its focus ring. A key sent
        before the panel holds the keyboard is lost (on a loaded machine that can be well after it
        has drawn itself), so a Tab that shows no ring in a while is sent again.'''
        def ring():
            shot = desktop.screenshot('keyboard-focus-on-the-row')
            return shot if shot.pixel(frame[0] + 170, header + 9 - 2)[0] > 120 else None
        for attempt in range(4):
            desktop.key('Tab')
            try:
                return wait_for(ring, timeout=8, what='a focus ring round the row')
            except AssertionError:
                if attempt == 3:
                    raise

    def lit(self, frame, y):
        # The row's wash, left of its mark: lighter than the panel beside it.
        shot = desktop.screenshot('panel-hover')
        return sum(shot.pixel(frame[0] + 8, y)) - sum(shot.pixel(frame[0] + 2, y)) > 9

    def test_1_a_row_lit_on_the_way_back_goes_dark_when_the_pointer_moves_on(self):
        frame, (header, middle, footer) = self.sections()
        x = frame[0] + frame[2] // 2
        row = (header + middle) // 2
        for away, name in (((x, (middle + footer) // 2), 'the lid row'), ((frame[0] + frame[2] + 60, row), 'outside')):
            desktop.click(x, row)  # the row: its page
            time.sleep(0.4)  # the page's slide
            desktop.click(frame[0] + 40, header + 1 + 8 + 4 + 7)  # "‹ All agents"
            wait_for(lambda: self.lit(frame, row), what='the row under the pointer lit on the way back')
            desktop.screenshot('back-hover-lit')
            desktop.x('xdotool', 'mousemove', str(away[0]), str(away[1]))
            wait_for(lambda: not self.lit(frame, row), what='the row dark with the pointer on ' + name)
            desktop.screenshot('back-hover-left-for-' + name.replace(' ', '-'))

    def test_2_a_keyboard_walk_through_the_panel(self):
        desktop.x('xdotool', 'mousemove', '640', '600')
        frame, (header, middle, footer) = self.sections()
        shot = self.tab_to_the_row(frame, header)
        ring = shot.pixel(frame[0] + 170, header + 9 - 2)
        self.assertGreaterEqual(contrast(ring, shot.pixel(frame[0] + 2, header + 4)), 3.0)
        desktop.key('Return')  # its page, the focus on "‹ All agents": the list's section grows
        wait_for(lambda: desktop.panel()[3] > frame[3], what='Return to open the page')
        desktop.screenshot('keyboard-page')
        desktop.key('space')  # back, the focus on the row again
        wait_for(lambda: desktop.panel()[3] == frame[3], what='Space to go back')
        for key in ('Tab', 'Tab'):  # "Set up", "Keep awake…"
            desktop.key(key)
        desktop.key('Return')
        wait_for(lambda: desktop.panel()[3] > frame[3], what='Return to open the drawer')
        desktop.screenshot('keyboard-drawer')
        for key in ('shift+Tab', 'shift+Tab', 'shift+Tab', 'shift+Tab', 'Right', 'Return'):  # the slider
            desktop.key(key)
        wait_for(lambda: 'manual hold until' in desktop.log(), what='Return on the slider to start the hold')
        desktop.screenshot('keyboard-hold-started')
        desktop.key('Escape')
        wait_for(lambda: desktop.panel() is None, what='Escape to close the panel')
        # The hold is the test's own doing: it goes again.
        frame = self.open_panel()
        lines = wait_for(lambda: (lambda found: found if len(found) >= 3 else None)(
            desktop.panel_hairlines(desktop.screenshot('keyboard-reopened'), frame)), what='the reopened panel laid out')
        self.tab_to_the_row(frame, lines[0])
        desktop.key('Tab')
        desktop.key('Tab')  # "Stop" of the strip, after the row and "+30m"
        desktop.key('Return')
        wait_for(lambda: 'manual hold cancelled' in desktop.log(), what='Return on "Stop"')


class BusySessionWithThePortal:
    '''A busy Claude session of the test's own, and the desktop portal with its GTK backend, which
    the test needs installed.'''

    PORTAL = '/usr/libexec/xdg-desktop-portal'
    SESSION = 'busy.json'

    def need_the_portal(self):
        if not os.path.exists(self.PORTAL) or not os.path.exists(self.PORTAL + '-gtk'):
            self.skipTest('xdg-desktop-portal and xdg-desktop-portal-gtk are not installed')

    def session_file(self):
        return desktop.root + '/.claude/sessions/' + self.SESSION

    def write_busy_session(self):
        os.makedirs(os.path.dirname(self.session_file()), exist_ok=True)
        with open(self.session_file(), 'w') as f:
            json.dump({'pid': os.getpid(), 'status': 'busy'}, f)

    def remove_busy_session(self):
        # The other scenarios' tambs read the same session directory.
        if os.path.exists(self.session_file()):
            os.remove(self.session_file())


class PortalWithoutGnomeSession(BusySessionWithThePortal, unittest.TestCase):
    '''The desktop portal and its GTK backend installed with no GNOME session manager, as XFCE and
    MATE have it: the portal refuses to inhibit suspend through its request (Response 2), and a busy
    session must still end with an inhibitor that holds: logind's, on a system bus of the test's
    own with python-dbusmock's logind.'''

    def setUp(self):
        self.need_the_portal()
        self.system_address = desktop.start_system_bus_with_logind()

    def tearDown(self):
        print('\n'.join(['events.log of ' + self.id() + ':'] + desktop.log().splitlines()[-12:]), file=sys.stderr)
        desktop.stop_tamb()
        desktop.stop('logind')
        desktop.stop('system-bus')
        self.remove_busy_session()

    def test_a_busy_session_is_held_by_logind_after_the_portal_refuses(self):
        self.write_busy_session()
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


class PortalRefusingAlone(BusySessionWithThePortal, Scenario):
    '''The desktop portal refuses to inhibit suspend (Response 2) and nothing else grants: no
    session manager and no logind. A busy session's hold does not stand, and the icon, its tooltip
    and the panel's header must not say it does.'''

    SESSION = 'refused.json'

    def setUp(self):
        self.need_the_portal()
        desktop.start_xfce_panel(LIGHT, False)

    def tearDown(self):
        super().tearDown()
        desktop.stop_tamb()
        desktop.stop('bar')
        self.remove_busy_session()

    def test_a_hold_nobody_grants_is_not_shown_as_kept_awake(self):
        self.write_busy_session()
        # The desktop's own system bus address leads nowhere: no logind.
        desktop.start_tamb()
        wait_for(lambda: 'inhibitor: none  refused: ' in desktop.state(), what='every service to refuse')
        self.assertIn('holding: true', desktop.state())
        # The eye stays closed: an open one would say the computer is kept awake.
        wait_for(lambda: desktop.item_icon_name() == 'tamb-resting-symbolic', what='the closed eye')
        wait_for(lambda: 'the system refused; see the event log' in desktop.item_tooltip(),
                 what='the tooltip to say the system refused')
        self.assertNotIn('keeping awake', desktop.item_tooltip().replace('not keeping awake', ''))
        self.find_icon(LIGHT, False, 'xfce-refused')
        self.open_panel()
        desktop.screenshot('xfce-refused-panel-open')


def main():
    global TAMB, SHOTS
    TAMB, SHOTS = sys.argv[1], sys.argv[2]
    program = unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2, exit=False)
    failed = [test.id() for test, _ in program.result.failures + program.result.errors]
    if not failed:
        sys.exit(0)
    # Real window managers and bars under a loaded machine now and then miss a deadline of the
    # scenario's own; a scenario that fails again on a second run fails the tier.
    print('\nrunning again, once: ' + ', '.join(failed), file=sys.stderr)
    module = sys.modules[__name__]
    again = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromName(name.split('.', 1)[1], module)
                               for name in failed)
    result = unittest.TextTestRunner(verbosity=2).run(again)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == '__main__':
    main()
