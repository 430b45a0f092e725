'''A real desktop for tamb under test: Xvfb, a private session bus, openbox, and a tray bar that
nobody here wrote (tint2 for XEmbed; xfce4-panel and mate-panel for StatusNotifierItem), with tamb started on it.
Input is real X input from xdotool; screenshots come from ImageMagick's `import`.

Everything waits on a condition with a generous deadline, never on a fixed sleep.
'''

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

PATIENCE = 30.0
SCREEN = (1280, 800)
BAR = 31
LIGHT = (0xF6, 0xF5, 0xF4)
DARK = (0x24, 0x24, 0x24)


def wait_for(condition, timeout=PATIENCE, what='condition'):
    '''Polls the condition until it holds; returns its last value, raises on timeout.'''
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError('timed out waiting for ' + what)
        time.sleep(0.05)


def hold_still(condition, seconds):
    '''True when the condition holds at every check for that long (for "nothing happens").'''
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if not condition():
            return False
        time.sleep(0.05)
    return True


class Image:
    '''An RGB screenshot, read through ImageMagick as a binary PPM.'''

    def __init__(self, path):
        data = subprocess.run(['convert', path, 'ppm:-'], check=True, capture_output=True).stdout
        fields = []
        at = 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.width, self.height = int(fields[1]), int(fields[2])
        self.pixels = data[at + 1:]

    def pixel(self, x, y):
        at = 3 * (y * self.width + x)
        return tuple(self.pixels[at:at + 3])

    def ink(self, box, background, difference=100):
        '''The pixels of the box (x, y, w, h) that differ from the background by more than the
        difference in lightness, and their bounding box.'''
        x0, y0, w, h = box
        back = sum(background) / 3
        found = []
        for y in range(y0, y0 + h):
            for x in range(x0, x0 + w):
                if abs(sum(self.pixel(x, y)) / 3 - back) > difference:
                    found.append((x, y))
        if not found:
            return 0, None
        xs = [p[0] for p in found]
        ys = [p[1] for p in found]
        return len(found), (min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


class Desktop:
    def __init__(self, tamb, shots, screen=SCREEN):
        self.tamb_executable = tamb
        self.screen = screen
        self.shots = shots
        os.makedirs(shots, exist_ok=True)
        self.root = tempfile.mkdtemp(prefix='tamb-desktop-')
        self.processes = {}
        self.tamb = None
        self.env = dict(os.environ)
        for name in ('WAYLAND_DISPLAY', 'QT_QPA_PLATFORM', 'XDG_CURRENT_DESKTOP', 'GTK_THEME', 'SESSION_MANAGER'):
            self.env.pop(name, None)
        self.env['HOME'] = self.root
        self.env['XDG_CONFIG_HOME'] = self.root + '/.config'
        self.env['XDG_CACHE_HOME'] = self.root + '/.cache'
        self.env['XDG_DATA_HOME'] = self.root + '/.local/share'
        run = self.root + '/run'
        os.makedirs(run, mode=0o700)
        self.env['XDG_RUNTIME_DIR'] = run
        self.env['NO_AT_BRIDGE'] = '1'
        # The session's data directories hold the eye's symbolic icons, as an install puts them.
        self.env['XDG_DATA_DIRS'] = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'data') + \
            ':/usr/local/share:/usr/share'

    # -- the session ----------------------------------------------------------------------------

    def start(self):
        read, write = os.pipe()
        self.processes['xvfb'] = subprocess.Popen(
            ['Xvfb', '-displayfd', str(write), '-nolisten', 'tcp', '-screen', '0', '%dx%dx24' % self.screen],
            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError('Xvfb did not start')
        self.env['DISPLAY'] = ':' + number

        self.env['DBUS_SESSION_BUS_ADDRESS'] = self.start_bus('bus', '<standard_session_servicedirs/>')
        # No system services: tamb's engine does without them.
        self.env['DBUS_SYSTEM_BUS_ADDRESS'] = 'unix:path=' + self.root + '/no-system-bus'

        self.spawn('wm', ['openbox', '--config-file', self.write_openbox_config()])
        wait_for(lambda: self.window_manager_runs(), what='openbox')

    def start_bus(self, name, service_directories=''):
        '''A dbus-daemon that lets everyone own and send, kept as the process `name`; returns its
        address.'''
        config = '%s/%s.conf' % (self.root, name)
        with open(config, 'w') as f:
            f.write('<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN" '
                    '"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">\n'
                    '<busconfig><type>session</type><listen>unix:tmpdir=%s</listen>%s<auth>EXTERNAL</auth>'
                    '<policy context="default"><allow send_destination="*" eavesdrop="true"/>'
                    '<allow eavesdrop="true"/><allow own="*"/></policy></busconfig>\n'
                    % (self.root, service_directories))
        bus = subprocess.Popen(['dbus-daemon', '--config-file=' + config, '--nofork', '--print-address=1'],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.env)
        self.processes[name] = bus
        address = bus.stdout.readline().decode().strip()
        if not address:
            raise RuntimeError('dbus-daemon did not start for ' + name)
        return address

    def write_openbox_config(self):
        path = self.root + '/openbox.xml'
        with open(path, 'w') as f:
            f.write('<?xml version="1.0"?><openbox_config xmlns="http://openbox.org/3.4/rc">'
                    '<focus><focusNew>yes</focusNew></focus><desktops><number>1</number></desktops>'
                    '<keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>'
                    '</openbox_config>\n')
        return path

    def spawn(self, name, arguments, env=None):
        self.processes[name] = subprocess.Popen(arguments, env=env or self.env, stdout=subprocess.DEVNULL,
                                                stderr=subprocess.DEVNULL, start_new_session=True)
        return self.processes[name]

    def stop(self, name):
        process = self.processes.pop(name, None)
        if process and process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process and process.stdout:
            process.stdout.close()

    def close(self):
        self.stop_tamb()
        for name in list(reversed(list(self.processes))):
            self.stop(name)
        shutil.rmtree(self.root, ignore_errors=True)

    def x(self, *arguments):
        return subprocess.run(list(arguments), env=self.env, capture_output=True, text=True).stdout

    def window_manager_runs(self):
        return '_NET_SUPPORTING_WM_CHECK(WINDOW)' in self.x('xprop', '-root', '_NET_SUPPORTING_WM_CHECK')

    def work_area(self):
        '''The root window's _NET_WORKAREA: the screen less the bars that reserve space.'''
        found = re.search(r'= (\d+), (\d+), (\d+), (\d+)', self.x('xprop', '-root', '_NET_WORKAREA'))
        return tuple(int(v) for v in found.groups()) if found else None

    # -- monitors ---------------------------------------------------------------------------------

    def set_monitors(self, *monitors):
        '''Splits the one screen into RandR monitors, each (name, x, y, width, height); the first
        takes the screen's output, so the screen's own monitor gives way to them.'''
        for number, (name, x, y, w, h) in enumerate(monitors):
            self.x('xrandr', '--setmonitor', name, '%d/%dx%d/%d+%d+%d' % (w, w // 4, h, h // 4, x, y),
                   'screen' if number == 0 else 'none')
        wait_for(lambda: 'Monitors: %d' % len(monitors) in self.x('xrandr', '--listmonitors'), what='the monitors')

    def remove_monitor(self, name):
        self.x('xrandr', '--delmonitor', name)

    def reset_monitors(self):
        '''Back to the screen's own single monitor.'''
        for found in re.finditer(r'^ \d+: [+*]*(\S+) ', self.x('xrandr', '--listmonitors'), re.M):
            if found.group(1) != 'screen':
                self.remove_monitor(found.group(1))
        wait_for(lambda: 'Monitors: 1\n' in self.x('xrandr', '--listmonitors'), what="the screen's own monitor")

    # -- the bars ---------------------------------------------------------------------------------

    def start_tint2(self, background, at_bottom=False, monitor='all'):
        '''tint2 with only its XEmbed tray, a bar of height BAR along the top or bottom edge of
        every monitor or of the one numbered from 1.'''
        self.stop('bar')
        rc = self.root + '/tint2rc'
        colour = '#%02x%02x%02x' % background
        with open(rc, 'w') as f:
            f.write('rounded = 0\nborder_width = 0\nbackground_color = %s 100\nborder_color = %s 0\n'
                    'panel_items = S\npanel_monitor = %s\npanel_position = %s center horizontal\n'
                    'panel_size = 100%% %d\npanel_margin = 0 0\npanel_padding = 0 0 0\n'
                    'panel_background_id = 1\nwm_menu = 0\npanel_dock = 0\nstrut_policy = follow_size\n'
                    'panel_layer = top\nsystray_padding = 4 4 4\nsystray_background_id = 0\n'
                    'systray_icon_size = 22\nsystray_sort = ascending\n'
                    % (colour, colour, monitor, 'bottom' if at_bottom else 'top', BAR))
        self.spawn('bar', ['tint2', '-c', rc])
        self.wait_for_bar(at_bottom)

    def start_xfce_panel(self, background, dark, at_bottom=False):
        '''xfce4-panel with an expanding separator and its status tray (a StatusNotifierItem host,
        with its own watcher), themed light or dark.'''
        self.stop('bar')
        self.stop('xfconfd')
        channel = self.env['XDG_CONFIG_HOME'] + '/xfce4/xfconf/xfce-perchannel-xml'
        os.makedirs(channel, exist_ok=True)
        rgba = ''.join('<value type="double" value="%f"/>' % (c / 255) for c in background) + \
            '<value type="double" value="1"/>'
        with open(channel + '/xfce4-panel.xml', 'w') as f:
            f.write('<?xml version="1.0" encoding="UTF-8"?>\n<channel name="xfce4-panel" version="1.0">'
                    '<property name="configver" type="int" value="2"/>'
                    '<property name="panels" type="array"><value type="int" value="1"/>'
                    '<property name="panel-1" type="empty">'
                    '<property name="position" type="string" value="p=%d;x=0;y=0"/>'
                    '<property name="length" type="uint" value="100"/>'
                    '<property name="position-locked" type="bool" value="true"/>'
                    '<property name="size" type="uint" value="%d"/>'
                    '<property name="icon-size" type="uint" value="22"/>'
                    '<property name="background-style" type="uint" value="1"/>'
                    '<property name="background-rgba" type="array">%s</property>'
                    '<property name="plugin-ids" type="array"><value type="int" value="1"/>'
                    '<value type="int" value="2"/></property></property></property>'
                    '<property name="plugins" type="empty">'
                    '<property name="plugin-1" type="string" value="separator">'
                    '<property name="expand" type="bool" value="true"/>'
                    '<property name="style" type="uint" value="0"/></property>'
                    '<property name="plugin-2" type="string" value="systray">'
                    '<property name="square-icons" type="bool" value="true"/></property>'
                    '</property></channel>\n' % (10 if at_bottom else 6, BAR, rgba))
        env = dict(self.env)
        env['GTK_THEME'] = 'Adwaita:dark' if dark else 'Adwaita'
        self.spawn('xfconfd', ['/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd'], env)
        self.spawn('bar', ['xfce4-panel', '--disable-wm-check'], env)
        self.wait_for_bar(at_bottom)
        wait_for(lambda: self.name_owned('org.kde.StatusNotifierWatcher'), what="the panel's watcher")

    def start_mate_panel(self, at_bottom=False):
        '''mate-panel on its default (light) theme with only its notification area, which hosts
        StatusNotifierItems through a watcher of its own, out of process.'''
        self.stop('bar')
        settings = self.env['XDG_CONFIG_HOME'] + '/glib-2.0/settings'
        os.makedirs(settings, exist_ok=True)
        with open(settings + '/keyfile', 'w') as f:
            f.write("[org/mate/panel/general]\ntoplevel-id-list=['top']\nobject-id-list=['tray']\n\n"
                    "[org/mate/panel/toplevels/top]\norientation='%s'\nsize=%d\nexpand=true\n\n"
                    "[org/mate/panel/objects/tray]\nobject-type='applet'\n"
                    "applet-iid='NotificationAreaAppletFactory::NotificationArea'\ntoplevel-id='top'\n"
                    "position=0\npanel-right-stick=true\n" % ('bottom' if at_bottom else 'top', BAR))
        env = dict(self.env)
        env['GSETTINGS_BACKEND'] = 'keyfile'
        # The notification area is started by the bus: it needs the display and the settings too.
        subprocess.run(['dbus-update-activation-environment', 'DISPLAY', 'GSETTINGS_BACKEND', 'HOME',
                        'XDG_CONFIG_HOME', 'XDG_DATA_DIRS', 'XDG_RUNTIME_DIR'], env=env, check=True)
        self.spawn('bar', ['mate-panel'], env)
        self.wait_for_bar(at_bottom)
        wait_for(lambda: self.name_owned('org.kde.StatusNotifierWatcher'), what="the notification area's watcher")

    def stop_mate_panel(self):
        self.stop('bar')
        # Its notification area is the bus's child, not the panel's: it goes with its watcher.
        pid = re.search(r'uint32 (\d+)', self.x(
            'dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/',
            'org.freedesktop.DBus.GetConnectionUnixProcessID', 'string:org.kde.StatusNotifierWatcher'))
        if pid:
            os.kill(int(pid.group(1)), signal.SIGTERM)
        wait_for(lambda: not self.name_owned('org.kde.StatusNotifierWatcher'), what='the watcher to go')

    def claude_session(self, name):
        '''A Claude session of a live process (this test's), busy: one agent row in the panel;
        none (the file removed) for no name.'''
        sessions = self.root + '/.claude/sessions'
        os.makedirs(sessions, exist_ok=True)
        path = sessions + '/%d.json' % os.getpid()
        if name is None:
            os.remove(path)
            return
        with open(path, 'w') as f:
            json.dump({'pid': os.getpid(), 'status': 'busy', 'name': name, 'cwd': self.root}, f)

    def panel_hairlines(self, image, frame):
        '''The y of the panel's full-width separators (header | list | controls | footer), read
        down a column left of every row and control.'''
        x, y, w, h = frame
        back = image.pixel(x + 2, y + h // 2)
        found = []
        for row in range(y + 14, y + h - 14):
            if sum(image.pixel(x + 2, row)) - sum(back) > 12 and (not found or row > found[-1] + 1):
                found.append(row)
        return found

    def item_strings(self, name):
        '''The texts of the property `name` of the first item registered with the panel's watcher;
        None without an item.'''
        def get(destination, path, interface, name):
            return self.x('dbus-send', '--session', '--print-reply', '--dest=' + destination, path,
                          'org.freedesktop.DBus.Properties.Get', 'string:' + interface, 'string:' + name)
        items = re.findall(r'string "([^"]+)"', get('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher',
                                                     'org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems'))
        if not items:
            return None
        service, _, path = items[0].partition('/')
        return re.findall(r'string "([^"]*)"', get(service, '/' + (path or 'StatusNotifierItem'),
                                                   'org.kde.StatusNotifierItem', name))

    def item_icon_name(self):
        '''The IconName of the first item registered with the panel's watcher, or None.'''
        found = self.item_strings('IconName')
        return found[0] if found else None

    def item_tooltip(self):
        '''The texts of the first registered item's ToolTip, joined by a line feed; '' without one.'''
        return '\n'.join(self.item_strings('ToolTip') or [])

    def name_owned(self, name):
        return 'true' in self.x('dbus-send', '--session', '--print-reply', '--dest=org.freedesktop.DBus', '/',
                                'org.freedesktop.DBus.NameHasOwner', 'string:' + name)

    def wait_for_bar(self, at_bottom):
        width, height = self.screen
        expected = (0, 0, width, height - BAR) if at_bottom else (0, BAR, width, height - BAR)
        wait_for(lambda: self.work_area() == expected, what='the bar to reserve its space')

    def bar_box(self, at_bottom=False):
        return (0, self.screen[1] - BAR if at_bottom else 0, self.screen[0], BAR)

    def find_icon(self, background, at_bottom=False, name='icon', bar=None):
        '''Waits until the eye shows in the bar (the whole width's, or the given box's); returns
        its ink's count and bounding box.'''
        def shown():
            count, box = self.screenshot(name).ink(bar or self.bar_box(at_bottom), background)
            # The eye, not a bar's edge line: some width and height.
            return (count, box) if count > 30 and box[2] >= 8 and box[3] >= 6 else None
        return wait_for(shown, what='the eye in the bar')

    # -- a system bus ---------------------------------------------------------------------------------

    def start_system_bus_with_logind(self):
        '''A system bus of its own with python-dbusmock's logind on it; returns its address.'''
        address = self.start_bus('system-bus')
        env = dict(self.env, DBUS_SYSTEM_BUS_ADDRESS=address)
        self.spawn('logind', ['/usr/bin/python3', '-m', 'dbusmock', '--system', '--template', 'logind'], env=env)
        wait_for(lambda: self.logind_inhibitors(address) is not None, what='logind on the system bus')
        return address

    def logind_inhibitors(self, address):
        '''The "why" of each inhibitor logind lists on the bus at the address; None without logind.'''
        listed = subprocess.run(['dbus-send', '--bus=' + address, '--print-reply', '--dest=org.freedesktop.login1',
                                 '/org/freedesktop/login1', 'org.freedesktop.login1.Manager.ListInhibitors'],
                                env=self.env, capture_output=True, text=True)
        if listed.returncode != 0:
            return None
        return re.findall(r'string "([^"]*)"', listed.stdout)

    # -- tamb ---------------------------------------------------------------------------------------

    def start_tamb(self, extra=None):
        self.scale = float((extra or {}).get('QT_SCALE_FACTOR', 1))
        env = dict(self.env)
        env['TAMB_VEK'] = self.root + '/no-vek'
        # The lock every tamb of the account takes: this desktop's, not the machine's.
        env['TAMB_TEST_ACCOUNT_HOME'] = self.root
        env.update(extra or {})
        self.tamb_err = open(self.root + '/tamb.err', 'w+')
        self.tamb = subprocess.Popen([self.tamb_executable], env=env, stdout=subprocess.DEVNULL,
                                     stderr=self.tamb_err)
        wait_for(lambda: os.path.exists(self.state_file()), what='tamb to start')

    def stop_tamb(self):
        if self.tamb and self.tamb.poll() is None:
            self.tamb.send_signal(signal.SIGTERM)
            try:
                self.tamb.wait(30)
            except subprocess.TimeoutExpired:
                self.tamb.kill()
                self.tamb.wait()
        self.tamb = None
        if getattr(self, 'tamb_err', None):
            self.tamb_err.close()

    def tamb_stderr(self):
        with open(self.root + '/tamb.err') as f:
            return f.read()

    def state_file(self):
        return self.env['XDG_CACHE_HOME'] + '/tamb/state.txt'

    def state(self):
        with open(self.state_file()) as f:
            return f.read()

    def config_file(self):
        return self.env['XDG_CONFIG_HOME'] + '/tamb/config.json'

    def log(self):
        try:
            with open(self.env['XDG_CACHE_HOME'] + '/tamb/events.log') as f:
                return f.read()
        except FileNotFoundError:
            return ''

    def log_count(self, text):
        return self.log().count(text)

    # -- windows --------------------------------------------------------------------------------------

    def visible_windows(self, name):
        ids = self.x('xdotool', 'search', '--onlyvisible', '--name', name).split()
        return [int(i) for i in ids]

    def close_windows(self, name):
        '''Closes every window of that name as the window manager's close button would.'''
        for window in self.x('xdotool', 'search', '--name', name).split():
            self.x('xdotool', 'windowactivate', '--sync', window, 'key', '--clearmodifiers', 'alt+F4')

    def geometry(self, window):
        info = self.x('xwininfo', '-id', str(window))
        values = {}
        for key in ('Absolute upper-left X', 'Absolute upper-left Y', 'Width', 'Height'):
            found = re.search(key + r':\s+(-?\d+)', info)
            values[key] = int(found.group(1)) if found else None
        return (values['Absolute upper-left X'], values['Absolute upper-left Y'], values['Width'], values['Height'])

    def panel(self):
        '''The panel's frame while it is on screen, else None: tamb's only window of width 340
        (times the scale factor tamb runs at) titled "tamb".'''
        for window in self.visible_windows('^tamb$'):
            frame = self.geometry(window)
            if frame[2] == round(340 * getattr(self, 'scale', 1)):
                return frame
        return None

    def viewable_windows(self):
        '''The ids of tamb's viewable windows (of its class), however deep in the tree.'''
        ids = set()
        for line in self.x('xwininfo', '-root', '-tree').splitlines():
            found = re.search(r'(0x[0-9a-f]+) "[^"]*": \("tamb" "tamb"\)', line)
            if found and 'IsViewable' in self.x('xwininfo', '-id', found.group(1)):
                ids.add(found.group(1))
        return ids

    def new_window(self, shown, what):
        '''The frame of a viewable window of tamb's that is not among `shown` (viewable_windows() from
        before), once it holds still: a picker's list may roll out after it is mapped.'''
        last = [None]

        def still():
            new = sorted(self.viewable_windows() - shown)
            frame = self.geometry(new[0]) if new else None
            same, last[0] = frame is not None and frame == last[0], frame
            return frame if same else None
        return wait_for(still, what=what)

    def menu(self):
        '''tamb's context menu while it is on screen, else None: a viewable window of tamb's class
        narrower than the panel and about three items high.'''
        for line in self.x('xwininfo', '-root', '-tree').splitlines():
            found = re.search(r'(0x[0-9a-f]+) "[^"]*": \("tamb" "tamb"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)', line)
            if not found:
                continue
            w, h = int(found.group(2)), int(found.group(3))
            if 60 < w < 340 and 40 < h < 200 and 'IsViewable' in self.x('xwininfo', '-id', found.group(1)):
                return (int(found.group(4)), int(found.group(5)), w, h)
        return None

    # -- input and pictures ----------------------------------------------------------------------------

    def click(self, x, y, button=1):
        self.x('xdotool', 'mousemove', str(x), str(y), 'click', str(button))

    def key(self, name):
        self.x('xdotool', 'key', name)

    def screenshot(self, name):
        path = os.path.join(self.shots, name + '.png')
        subprocess.run(['import', '-window', 'root', path], env=self.env, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return Image(path)
