#!/usr/bin/env python3
"""The exported web page in headless Chromium, opened from a file: photo 0 painted
exactly as `quillane-album fit` gives it at the canvas's device size (device pixel
ratio 1 and 2), Page Down, Page Up and a swipe step through the album, transition
frames from window.quillane.paintTransition equal `quillane-album frame` for every
transition, the album's text stays text, and the page makes no network request. The
control panel on a desktop and on a phone: shown and hidden, its buttons and thumbnails,
its snapping, the size and place of its controls.

    PageBrowserTest.py QUILLANE_ALBUM PLAYER WORK_DIR
"""
import base64
import functools
import http.server
import json
import os
import shutil
import math
import struct
import subprocess
import sys
import threading
import wave
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'e2e'))
from xharness import Shot  # noqa: E402 (binary PPM, as fit writes it)
from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

TOOL, PLAYER, WORK = (os.path.abspath(a) for a in sys.argv[1:4])
# A title and description that would be markup, were they not written as text.
TITLE = 'Summer </script><img src=x onerror="window.injected=1"> & <!-- "quotes"'
DESCRIPTION = '<b>not bold</b></title><script>window.injected=2</script>'

failures = []
sizes = []


def at(name):
    return os.path.join(WORK, name)


def run(*args):
    subprocess.run(args, cwd=WORK, check=True, stdout=subprocess.DEVNULL)


def read_ppm(path):
    with open(path, 'rb') as f:
        shot = Shot(f.read())
    return shot.width, shot.height, shot.pixels


def read_png(path):
    """8-bit RGB or RGBA PNG, not interlaced, as RGB bytes."""
    with open(path, 'rb') as f:
        data = f.read()
    at_, idat = 8, b''
    while at_ < len(data):
        length, kind = struct.unpack('>I4s', data[at_:at_ + 8])
        body = data[at_ + 8:at_ + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and colour in (2, 6), f'{path}: not 8-bit RGB(A)'
        elif kind == b'IDAT':
            idat += body
        at_ += 12 + length
    bpp = 4 if colour == 6 else 3
    stride = width * bpp
    raw = zlib.decompress(idat)
    rows = bytearray(stride * height)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        for x in range(stride):
            a = rows[y * stride + x - bpp] if x >= bpp else 0
            b = rows[(y - 1) * stride + x] if y > 0 else 0
            c = rows[(y - 1) * stride + x - bpp] if x >= bpp and y > 0 else 0
            if kind == 0:
                p = 0
            elif kind == 1:
                p = a
            elif kind == 2:
                p = b
            elif kind == 3:
                p = (a + b) >> 1
            else:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                p = a if pa <= pb and pa <= pc else b if pb <= pc else c
            rows[y * stride + x] = (line[x] + p) & 255
    if bpp == 3:
        return width, height, bytes(rows)
    rgb = bytearray(width * height * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = rows[0::4], rows[1::4], rows[2::4]
    return width, height, bytes(rgb)


def difference(expected, actual, width):
    """Where two RGB pictures first differ, in words; None when equal."""
    if len(expected) != len(actual):
        return f'{len(actual)} bytes, not {len(expected)}'
    if expected == actual:
        return None
    i = next(i for i in range(len(expected)) if expected[i] != actual[i]) // 3
    count = sum(1 for j in range(0, len(expected), 3) if expected[j:j + 3] != actual[j:j + 3])
    return (f'pixel ({i % width}, {i // width}) is {tuple(actual[i * 3:i * 3 + 3])}, not '
            f'{tuple(expected[i * 3:i * 3 + 3])}; {count} of {len(expected) // 3} pixels differ')


def check(what, expected, actual, width):
    d = difference(expected, actual, width)
    if d:
        failures.append(f'{what}: {d}')


# The canvas's pixels as RGB, read back through the page's own 2D context.
READ_CANVAS = '''
const canvas = window.quillane.canvas();
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const rgb = new Uint8Array(canvas.width * canvas.height * 3);
for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
  rgb[j] = data[i]; rgb[j + 1] = data[i + 1]; rgb[j + 2] = data[i + 2];
}
let text = '';
for (let i = 0; i < rgb.length; i += 0x8000) text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
return [canvas.width, canvas.height, btoa(text)];
'''


def canvas_rgb(driver):
    width, height, text = driver.execute_script(READ_CANVAS)
    return width, height, base64.b64decode(text)


def make_album():
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    # Fine detail, so that a fit or a copy one pixel off shows; sides of both shapes.
    photos = [('p0.jpg', '233x171', '11'), ('p1.jpg', '157x199', '5'), ('p2.jpg', '180x120', '8')]
    for name, size, seed in photos:
        run('convert', '-seed', seed, '-size', size, 'plasma:fractal', '-quality', '90', at(name))
    # Music a browser plays itself: two seconds of a tone.
    with wave.open(at('tone.wav'), 'wb') as tone:
        tone.setnchannels(1)
        tone.setsampwidth(2)
        tone.setframerate(22050)
        tone.writeframes(b''.join(struct.pack('<h', int(8000 * math.sin(i * 0.1))) for i in range(44100)))
    run(TOOL, 'create', '-o', at('album'), '--player', PLAYER, '--title', TITLE, '--description', DESCRIPTION,
        '--effects', '1-35', '--interval', '60000', '--music', at('tone.wav'), *(at(p[0]) for p in photos))
    run(TOOL, 'web', at('album'), at('album.html'))
    # A quick show, for the show's own steps, with photos made smaller for sharing.
    run(TOOL, 'create', '-o', at('quick'), '--player', PLAYER, '--effects', '5', '--interval', '100',
        *(at(p[0]) for p in photos))
    run(TOOL, 'web', at('quick'), at('quick.html'), '--photo-size', '120x100')
    return [at(p[0]) for p in photos]


def jpeg_size(data):
    """(width, height) from a JPEG's frame header."""
    i = 2
    while i < len(data):
        marker, length = data[i + 1], struct.unpack('>H', data[i + 2:i + 4])[0]
        if 0xC0 <= marker <= 0xCF and marker not in (0xC4, 0xC8, 0xCC):
            height, width = struct.unpack('>HH', data[i + 5:i + 9])
            return width, height
        i += 2 + length
    return None


def open_page(window, ratio, page='album.html', fragment='#seed=7', arguments=(), phone=False, url=None):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu',
                     '--hide-scrollbars', f'--window-size={window[0]},{window[1]}',
                     f'--force-device-scale-factor={ratio}', *arguments):
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(60)
    # The viewport exactly this size (a headless window is at least 500 wide, and keeps
    # part of its size for itself); the device pixel ratio stays the one forced above.
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': window[0], 'height': window[1], 'deviceScaleFactor': 0, 'mobile': phone})
    if phone:
        driver.execute_cdp_cmd('Emulation.setTouchEmulationEnabled', {'enabled': True, 'maxTouchPoints': 5})
    try:
        driver.get((url or 'file://' + at(page)) + fragment)
        # The page is ready once window.quillane is there; a failure it reports, or an
        # error in its console (a script that does not even run), ends the wait at once.
        console = []
        def settled(d):
            console.extend(d.get_log('browser'))
            return d.execute_script('return !!(window.quillane || window.quillaneFailure)') or any(
                entry['level'] == 'SEVERE' for entry in console)
        WebDriverWait(driver, 60).until(settled)
        failure = driver.execute_script('return window.quillaneFailure || null')
        if failure or not driver.execute_script('return !!window.quillane'):
            raise RuntimeError(f'the page failed: {failure}')
        for entry in console:
            if 'Content Security Policy' in entry['message']:
                raise RuntimeError(f'the page broke its own policy: {entry["message"][:300]}')
        # The panel's clock stands still from here on but for what a test moves it by,
        # so that however slowly a test runs, the panel hides only when it says.
        driver.execute_script('window.quillane.advancePanelClock(0)')
    except (TimeoutException, RuntimeError) as e:
        console = '\n'.join(entry['message'] for entry in console + driver.get_log('browser'))
        driver.quit()
        sys.exit(f'FAIL the page did not load ({e}); its console:\n{console}')
    return driver


def expected_fit(photo, width, height):
    out = at(f'fit-{os.path.basename(photo)}-{width}x{height}.ppm')
    if not os.path.exists(out):
        run(TOOL, 'fit', photo, str(width), str(height), out)
    return read_ppm(out)[2]


def requests_made(driver):
    urls = []
    for entry in driver.get_log('performance'):
        message = json.loads(entry['message'])['message']
        if message['method'] == 'Network.requestWillBeSent':
            urls.append(message['params']['request']['url'])
    return urls


def check_quiet(driver, where, page):
    """Nothing but the page itself and its inlined data was asked for, and its console
    holds no error."""
    page = 'file://' + at(page)
    urls = requests_made(driver)
    if not any(url.startswith(page) for url in urls):
        failures.append(f'{where}: the log of requests misses the page itself: {urls[:5]}')
    check_nothing_else(driver, where, urls, page)


def check_nothing_else(driver, where, urls, own):
    """Nothing asked for but what starts with `own` and inlined data; nothing the page's
    policy refused, no error in its console."""
    for url in urls:
        if not (url.startswith(own) or url.startswith('data:')):
            failures.append(f'{where}: the page requested {url[:120]}')
    for entry in driver.get_log('browser'):
        if 'Content Security Policy' in entry['message'] or entry['level'] == 'SEVERE':
            failures.append(f'{where}: the console says {entry["message"][:300]}')


def check_page(photos, window, ratio, effects):
    driver = open_page(window, ratio)
    try:
        where = f'at {window[0]}x{window[1]}, ratio {ratio}'
        inner = driver.execute_script('return [window.innerWidth, window.innerHeight, window.devicePixelRatio]')
        width, height, rgb = canvas_rgb(driver)
        sizes.append(f'{width}x{height}')
        if (width, height) != (round(inner[0] * inner[2]), round(inner[1] * inner[2])) or inner[2] != ratio:
            failures.append(f'{where}: the canvas is {width}x{height} for a viewport of {inner}')
        check(f'photo 0 {where}', expected_fit(photos[0], width, height), rgb, width)

        # The album's text is text: the title as the page's title, no element from it.
        if driver.title != TITLE:
            failures.append(f'{where}: the page title is {driver.title!r}, not the album title')
        if driver.execute_script('return document.querySelectorAll("img[src=x], b").length + (window.injected || 0)'):
            failures.append(f'{where}: markup in the title or description became part of the page')

        # The tap on Play starts the show and its music, full screen, the photo refitted
        # to it; F3 stops the music; Esc leaves full screen, the photo refitted again.
        state = driver.execute_script('return window.quillane.state()')
        if state['audio'] != 'suspended' or state['playing']:
            failures.append(f'{where}: before the tap the state is {state}')
        driver.find_element(By.ID, 'play').click()
        fitted = ('const c = window.quillane.canvas(); return c.width === Math.round(innerWidth * devicePixelRatio)'
                  ' && c.height === Math.round(innerHeight * devicePixelRatio) && ')
        try:
            WebDriverWait(driver, 30).until(lambda d: d.execute_script(fitted + '!!document.fullscreenElement'))
            full = canvas_rgb(driver)
            check(f'photo 0 full screen {where}', expected_fit(photos[0], full[0], full[1]), full[2], full[0])
            WebDriverWait(driver, 30).until(
                lambda d: d.execute_script('return window.quillane.state().audio') == 'running')
        except TimeoutException:
            failures.append(f'{where}: after the tap the page is not full screen with its music playing: '
                            f'{driver.execute_script("return window.quillane.state()")}')
        state = driver.execute_script('return window.quillane.state()')
        if not state['playing'] or not driver.execute_script('return document.getElementById("play").hidden'):
            failures.append(f'{where}: after the tap the state is {state}, the Play control still shown')
        body = driver.find_element(By.TAG_NAME, 'body')
        body.send_keys(Keys.F3)
        if driver.execute_script('return window.quillane.state().audio') != 'suspended':
            failures.append(f'{where}: F3 does not stop the music')
        body.send_keys(Keys.ESCAPE)
        WebDriverWait(driver, 30).until(lambda d: d.execute_script(fitted + '!document.fullscreenElement'))
        if canvas_rgb(driver) != (width, height, rgb):
            failures.append(f'{where}: photo 0 is not as before once full screen is left')

        # Page Down steps to photo 1, shown at once; Page Up back; a swipe left forward.
        body.send_keys(Keys.PAGE_DOWN)
        state = driver.execute_script('return window.quillane.state()')
        if state['page'] != 1 or state['playing']:
            failures.append(f'{where}: after Page Down the state is {state}')
        check(f'photo 1 after Page Down {where}', expected_fit(photos[1], width, height), canvas_rgb(driver)[2],
              width)
        body.send_keys(Keys.PAGE_UP)
        if driver.execute_script('return window.quillane.state().page') != 0:
            failures.append(f'{where}: Page Up does not step back to photo 0')
        # F4 hides the panel that the tap showed, so that the swipe lands on the photo.
        body.send_keys(Keys.F4)
        if driver.execute_script('return window.quillane.state().panelShown'):
            failures.append(f'{where}: F4 does not hide the panel shown since the tap')
        canvas = driver.execute_script('return window.quillane.canvas()')
        # From a quarter right of the centre (clear of the Play button) to a quarter left.
        quarter = int(inner[0]) // 4
        ActionChains(driver).move_to_element_with_offset(canvas, quarter, -int(inner[1]) // 4).click_and_hold() \
            .move_by_offset(-2 * quarter, 0).release().perform()
        if driver.execute_script('return window.quillane.state().page') != 1:
            failures.append(f'{where}: a swipe left does not step to photo 1')

        # Transition frames, for the effects given, at progress steps across the range.
        fit0, fit1 = (at(f'fit{i}-{width}x{height}.png') for i in (0, 1))
        for i, out in ((0, fit0), (1, fit1)):
            run(TOOL, 'fit', photos[i], str(width), str(height), out)
        for id_, progress, seed in effects:
            png = at(f'frame-{id_}-{progress}-{seed}-{width}x{height}.png')
            run(TOOL, 'frame', '--id', str(id_), '--progress', str(progress), '--size', f'{width}x{height}',
                '--from', fit0, '--to', fit1, '--seed', str(seed), png)
            driver.execute_script('window.quillane.paintTransition(...arguments)', id_, 0, 1, progress, seed)
            check(f'transition {id_} at {progress}, seed {seed}, {width}x{height}', read_png(png)[2],
                  canvas_rgb(driver)[2], width)

        check_quiet(driver, where, 'album.html')
    finally:
        driver.quit()


def state(driver):
    return driver.execute_script('return window.quillane.state()')


def panel_rect(driver):
    return driver.execute_script('const r = document.getElementById("panel").getBoundingClientRect();'
                                 'return [r.left, r.top, r.width, r.height]')


def check_panel_rules(driver):
    """The panel's snapping rule, worked out by hand for a 1024 x 768 viewport and a
    panel of 482 x 57 (collapsed) or 482 x 287 (expanded), 20 px from the edges; a drag;
    the picture a button shows."""
    table = [
        # (left, top, height) asked for -> (left, top) where the panel goes
        ((15, 300, 57), (0, 300)),     # nearer than 20 to the left edge: onto it
        ((20, 300, 57), (20, 300)),    # exactly 20 away stays
        ((522, 300, 57), (522, 300)),  # 1024 - 482 - 20: stays
        ((523, 300, 57), (542, 300)),  # one nearer the right edge: onto it
        ((-100, -50, 57), (0, 0)),     # beyond the top-left corner: back inside
        ((2000, 2000, 57), (542, 711)),
        ((100, 600, 287), (100, 481)),  # the expanded panel kept on the screen
        ((100, 461, 287), (100, 461)),
    ]
    for (left, top, height), expected in table:
        got = driver.execute_script('const p = QuillanePanel.rules.snap(...arguments); return [p.left, p.top]',
                                    left, top, 482, height, 1024, 768)
        if tuple(got) != expected:
            failures.append(f'the panel asked to go to ({left}, {top}), {height} high, goes to {got}, not {expected}')
    # A drag keeps the pressed point under the pointer: pressed at (130, 220) on a panel
    # at (100, 200), the pointer at (300, 260) puts it at (270, 240).
    got = driver.execute_script('const p = QuillanePanel.rules.drag({left: 100, top: 200}, {x: 130, y: 220}, '
                                '{x: 300, y: 260}, 482, 57, 1024, 768); return [p.left, p.top]')
    if tuple(got) != (270, 240):
        failures.append(f'a drag by (170, 40) from (100, 200) puts the panel at {got}, not (270, 240)')
    # Disabled first, then the mouse state, checked or not, else the normal picture.
    pictures = {n: n for n in ('next-normal', 'next-disable', 'next-active', 'next-down', 'sound-normal',
                               'sound-active', 'sound-normal-checked', 'sound-active-checked')}
    for name, button, expected in [
            ('next', {'enabled': False, 'mouse': 'down'}, 'next-disable'),
            ('next', {'mouse': 'down'}, 'next-down'),
            ('next', {'mouse': 'active'}, 'next-active'),
            ('sound', {'mouse': 'active', 'checked': True}, 'sound-active-checked'),
            ('sound', {'mouse': 'down', 'checked': True}, 'sound-normal-checked'),  # no down picture
            ('sound', {'mouse': 'down'}, 'sound-normal')]:
        got = driver.execute_script('return QuillanePanel.rules.picture(...arguments)', name, pictures, button)
        if got != expected:
            failures.append(f'the {name} button {button} shows {got}, not {expected}')


def check_panel_desktop():
    """The panel on a desktop: hidden until the tap on Play, then shown, hidden after 5 s
    without input, counted again from each pointer movement, toggled by a click on the
    photo; its buttons do what the player's do; a thumbnail goes to its photo; the album's
    text stays text; dragged by its background, it snaps to the viewport's edges."""
    driver = open_page((900, 600), 1)
    where = 'panel at 900x600'
    try:
        check_panel_rules(driver)
        if state(driver)['panelShown']:
            failures.append(f'{where}: the panel is shown before the tap on Play')
        driver.find_element(By.ID, 'play').click()
        if not state(driver)['panelShown']:
            failures.append(f'{where}: the tap on Play does not show the panel')
        canvas = driver.execute_script('return window.quillane.canvas()')

        def advance(ms):
            driver.execute_script('window.quillane.advancePanelClock(arguments[0])', ms)
        advance(4999)
        if not state(driver)['panelShown']:
            failures.append(f'{where}: the panel hides before 5 s without input')
        ActionChains(driver).move_to_element_with_offset(canvas, 100, 100).move_by_offset(5, 5).perform()
        advance(4999)
        if not state(driver)['panelShown']:
            failures.append(f'{where}: a mouse movement does not count the 5 s again')
        advance(1)
        if state(driver)['panelShown']:
            failures.append(f'{where}: the panel is still shown 5 s after the last input')
        # A click on the photo shows it again, another hides it.
        for expected in (True, False, True):
            ActionChains(driver).move_to_element_with_offset(canvas, 150, 150).click().perform()
            if state(driver)['panelShown'] != expected:
                failures.append(f'{where}: a click on the photo leaves the panel '
                                f'{"hidden" if expected else "shown"}')

        # The album's title and description as text, whole.
        texts = driver.execute_script('return [...document.querySelectorAll(".qp-title, .qp-description")]'
                                      '.map(e => [e.textContent, e.children.length])')
        if texts != [[TITLE, 0], [DESCRIPTION, 0]]:
            failures.append(f'{where}: the panel shows the title and description as {texts}')

        def button(name):
            return driver.find_element(By.CSS_SELECTOR, '.qp-' + name)

        # Each button against the state it leaves: (button, page, playing).
        for name, page, playing in [('slideshow', 0, False), ('next', 1, False), ('last', 2, False),
                                    ('previous', 1, False), ('first', 0, False), ('slideshow', 0, True),
                                    ('slideshow', 0, False)]:
            button(name).click()
            s = state(driver)
            if (s['page'], s['playing']) != (page, playing):
                failures.append(f'{where}: after {name} the page is {s["page"]}, playing {s["playing"]}, not '
                                f'{page}, {playing}')
        disabled = driver.execute_script('return ["first", "previous", "next", "last"]'
                                         '.map(n => document.querySelector(".qp-" + n).disabled)')
        if disabled != [True, True, False, False]:
            failures.append(f'{where}: on the first photo the page buttons are disabled as {disabled}')
        # The music went on with Play, at the player's first volume (10/16); the music
        # button stops and starts it, the volume buttons step by a sixteenth and the
        # number follows.
        for name, audio, volume in [('sound', 'suspended', 10 / 16), ('volume-down', 'suspended', 9 / 16),
                                    ('volume-down', 'suspended', 8 / 16), ('volume-up', 'suspended', 9 / 16),
                                    ('sound', 'running', 9 / 16)]:
            button(name).click()
            s = state(driver)
            if (s['audio'], s['volume']) != (audio, volume):
                failures.append(f'{where}: after {name} the music is {s["audio"]} at {s["volume"]}, not '
                                f'{audio} at {volume}')
        label = driver.find_element(By.CSS_SELECTOR, '.qp-volume').text
        if label != '9':
            failures.append(f'{where}: the volume number reads {label!r} at 9/16')

        # The thumbnails: shown by their button, one per photo, decoded by the browser at
        # the size they were made; a click goes to that photo and selects its cell.
        button('thumbview').click()
        thumbs = driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            'const imgs = [...document.querySelectorAll(".qp-thumb img")];'
            'Promise.all(imgs.map(i => i.decode())).then(() => done(imgs.map(i => [i.naturalWidth, i.naturalHeight])),'
            ' e => done(String(e)));')
        # The photos fitted into a box of 178 (two device pixels for each of the player's
        # 89): 233x171 -> 178x131, 157x199 -> 140x178, 180x120 -> 178x119.
        if thumbs != [[178, 131], [140, 178], [178, 119]]:
            failures.append(f'{where}: the thumbnails decode as {thumbs}')
        if panel_rect(driver)[3] != 287:
            failures.append(f'{where}: with its thumbnails the panel is {panel_rect(driver)}, not 287 high')
        driver.find_elements(By.CSS_SELECTOR, '.qp-thumb')[2].click()
        s = state(driver)
        selected = driver.execute_script('return [...document.querySelectorAll(".qp-thumb")]'
                                         '.map(c => c.classList.contains("qp-selected"))')
        if s['page'] != 2 or selected != [False, False, True]:
            failures.append(f'{where}: a click on thumbnail 2 leaves page {s["page"]}, selected {selected}')
        button('thumbview').click()
        # The buttons take no focus, as the player's: Space after a click is still the
        # player's slide-show key, not a second click on the button last clicked
        # (which would open the grid again).
        for playing in (True, False):
            driver.switch_to.active_element.send_keys(Keys.SPACE)
            if state(driver)['playing'] != playing:
                failures.append(f'{where}: Space after a click on the panel leaves the show '
                                f'{"stopped" if playing else "playing"}')

        # Dragged by its background (pressed 100 px right of its left edge and 15 down,
        # clear of every control), dropped near an edge it ends on it; 900 - 482 - 20 =
        # 398 and 600 - 57 - 20 = 523 are the last places that stay.
        for left, top, expected in [(200, 300, (200, 300)), (15, 300, (0, 300)), (398, 300, (398, 300)),
                                    (399, 300, (418, 300)), (200, 530, (200, 543)), (200, 10, (200, 0)),
                                    (200, 543, (200, 543))]:
            at_left, at_top = panel_rect(driver)[:2]
            # Offsets from the canvas's centre, (450, 300).
            ActionChains(driver).move_to_element_with_offset(canvas, int(at_left + 100 - 450), int(at_top + 15 - 300)) \
                .click_and_hold().move_by_offset(int(left - at_left), int(top - at_top)).release().perform()
            got = tuple(panel_rect(driver)[:2])
            if got != expected:
                failures.append(f'{where}: dragged to ({left}, {top}) the panel is at {got}, not {expected}')
        # Grown at (200, 543), the panel is kept on the screen: 600 - 287 = 313.
        driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.F5)
        if tuple(panel_rect(driver)[:2]) != (200, 313):
            failures.append(f'{where}: the expanded panel is at {panel_rect(driver)[:2]}, not (200, 313)')

        # The close button stops the show and leaves full screen.
        button('slideshow').click()
        button('close').click()
        WebDriverWait(driver, 30).until(lambda d: d.execute_script('return !document.fullscreenElement'))
        if state(driver)['playing']:
            failures.append(f'{where}: the close button leaves the show playing')
        check_quiet(driver, where, 'album.html')
    finally:
        driver.quit()


def check_panel_phone():
    """The panel on a phone (390 x 844, touch): a tap on the photo shows and hides it; it
    lies whole within the viewport, thumbnails open or not, and every control is at
    least 44 CSS px each way."""
    driver = open_page((390, 844), 3, phone=True)
    where = 'panel on a phone'
    def tap():  # a finger on the photo, above the panel
        actions = ActionChains(driver)
        actions.w3c_actions = ActionBuilder(driver, mouse=PointerInput(interaction.POINTER_TOUCH, 'finger'))
        actions.w3c_actions.pointer_action.move_to_location(200, 150).pointer_down().pointer_up()
        actions.perform()
    try:
        tap()
        if not state(driver)['panelShown']:
            failures.append(f'{where}: a tap on the photo does not show the panel')
        for expanded in (False, True):
            if expanded:
                driver.find_element(By.CSS_SELECTOR, '.qp-thumbview').click()
            boxes = driver.execute_script(
                'const box = e => { const r = e.getBoundingClientRect(); '
                '  return [e.className, r.left, r.top, r.right, r.bottom]; };'
                'return [box(document.getElementById("panel")), ...[...document.querySelectorAll('
                '  "#panel button, #panel .qp-volume")].filter(e => e.offsetParent).map(box)];')
            panel = boxes[0]
            if panel[1] < 0 or panel[2] < 0 or panel[3] > 390 or panel[4] > 844:
                failures.append(f'{where}: the panel{" with thumbnails" if expanded else ""} is at {panel[1:]}, '
                                'not within 390x844')
            for name, left, top, right, bottom in boxes[1:]:
                if right - left < 44 or bottom - top < 44:
                    failures.append(f'{where}: the control {name} is {right - left}x{bottom - top} CSS px')
            cells = [b for b in boxes if 'qp-thumb' in b[0].split()]
            if len(cells) != (3 if expanded else 0):
                failures.append(f'{where}: the grid {"open" if expanded else "closed"} shows {len(cells)} cells')
        tap()
        if state(driver)['panelShown']:
            failures.append(f'{where}: a second tap on the photo does not hide the panel')
        check_quiet(driver, where, 'album.html')
    finally:
        driver.quit()


def check_show():
    """#autoplay starts the show without the tap; it steps through the photos in the
    album's order; F2 stops it where it stands. --photo-size made the photos smaller."""
    with open(at('quick.html'), encoding='utf-8') as f:
        html = f.read()
    for i, expected in enumerate([(120, 88), (79, 100), (120, 80)]):
        start = html.index(f'id="photo-{i}">') + len(f'id="photo-{i}">')
        size = jpeg_size(base64.b64decode(html[start:html.index('<', start)]))
        if size != expected:
            failures.append(f'--photo-size 120x100: photo {i} is {size}, not {expected}')

    driver = open_page((200, 150), 1, 'quick.html', '#seed=3&autoplay')
    try:
        if driver.execute_script('return document.getElementById("play").hidden') is not True:
            failures.append('#autoplay leaves the Play control shown')
        if driver.execute_script('return window.quillane.state().audio') != 'none':
            failures.append('an album without music has audio in its page')
        # Recorded in the page, on its own thread: a photo stays for many turns of its
        # loop, so none is missed, however slowly this process polls.
        driver.execute_script('''
          window.seen = [window.quillane.state().page];
          setInterval(() => {
            const page = window.quillane.state().page;
            if (window.seen[window.seen.length - 1] !== page) window.seen.push(page);
          }, 5);''')
        WebDriverWait(driver, 60).until(lambda d: d.execute_script(
            'return window.seen.length >= 5 || !window.quillane.state().playing'))
        seen = driver.execute_script('return window.seen')
        if len(seen) < 5 or any(b != (a + 1) % 3 for a, b in zip(seen, seen[1:])):
            failures.append(f'the show in forward order showed pages {seen}')
        driver.find_element(By.TAG_NAME, 'body').send_keys(Keys.F2)
        state = driver.execute_script('return window.quillane.state()')
        if state['playing']:
            failures.append(f'F2 leaves the show playing: {state}')
    finally:
        driver.quit()


def check_site(photos):
    """The show as a site served over HTTP: photo 0 painted as fit gives it, the photos
    fetched as the show comes to them (the third only when asked for), a transition to
    a photo not fetched yet painted once it is, the music from its own file, and nothing
    asked of any other origin."""
    run(TOOL, 'web', at('album'), '--site', at('site'))
    class Quiet(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *args):
            pass
    handler = functools.partial(Quiet, directory=at('site'))
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    origin = f'http://127.0.0.1:{server.server_address[1]}/'
    driver = open_page((240, 160), 1, fragment='#seed=7', url=origin + 'index.html')
    try:
        width, height, rgb = canvas_rgb(driver)
        check('the site: photo 0', expected_fit(photos[0], width, height), rgb, width)
        # Photo 0 and the next one are fetched; the third only when the show needs it.
        urls = requests_made(driver)  # the log is read once: what follows adds to it
        if origin + 'photos/0003.jpg' in urls or origin + 'photos/0001.jpg' not in urls:
            failures.append(f'the site fetched {urls} on opening, not photo 1 and 2 alone')
        fit2, fit0 = at(f'site-fit2-{width}x{height}.png'), at(f'site-fit0-{width}x{height}.png')
        run(TOOL, 'fit', photos[2], str(width), str(height), fit2)
        run(TOOL, 'fit', photos[0], str(width), str(height), fit0)
        png = at(f'site-frame-{width}x{height}.png')
        run(TOOL, 'frame', '--id', '7', '--progress', '52', '--size', f'{width}x{height}', '--from', fit2,
            '--to', fit0, '--seed', '5', png)
        driver.execute_script('return window.quillane.paintTransition(7, 2, 0, 52, 5)')
        check('the site: a transition from photo 2, fetched for it', read_png(png)[2], canvas_rgb(driver)[2], width)
        driver.find_element(By.ID, 'play').click()
        try:
            WebDriverWait(driver, 30).until(lambda d: d.execute_script('return window.quillane.state().audio')
                                            == 'running')
        except TimeoutException:
            failures.append(f'the site: the music does not play: {driver.execute_script("return window.quillane.state()")}')
        urls += requests_made(driver)
        for name in ('photos/0003.jpg', 'engine.js', 'music.wav'):
            if origin + name not in urls:
                failures.append(f'the site: {name} was not fetched: {urls}')
        check_nothing_else(driver, 'the site', urls, origin)
    finally:
        driver.quit()
        server.shutdown()


def main():
    photos = make_album()
    progresses = [4, 36, 52, 68, 96, 100, 20, 44, 80, 12, 60, 88, 0]
    seeds = [0, 1, 12345, 4294967295, 777, 2026]
    table = [(id_, progresses[id_ % len(progresses)], seeds[id_ % len(seeds)]) for id_ in range(1, 36)]
    # The transitions that draw random numbers, again with other seeds and sizes.
    random_ids = [13, 14, 16, 17, 27, 28, 31, 32, 33, 34, 35]
    again = [(id_, 48, 99 + id_) for id_ in random_ids]
    # Odd sides at ratio 1, even ones (every CSS pixel two) at ratio 2.
    check_page(photos, (301, 203), 1, table)
    check_page(photos, (160, 110), 2, again + table[::5])
    check_show()
    check_panel_desktop()
    check_panel_phone()
    check_site(photos)
    for f in failures:
        print(f'FAIL {f}', file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f'the page paints photos and {len(table) + len(again) + len(table[::5])} transition frames as the player, '
          f'on canvases of {" and ".join(sizes)}')


if __name__ == '__main__':
    main()
