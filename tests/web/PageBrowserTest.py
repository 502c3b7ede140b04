#!/usr/bin/env python3
"""The exported web page in headless Chromium, opened from a file: photo 0 painted
exactly as `quillane-album fit` gives it at the canvas's device size (device pixel
ratio 1 and 2), Page Down, Page Up and a swipe step through the album, transition
frames from window.quillane.paintTransition equal `quillane-album frame` for every
transition, the album's text stays text, and the page makes no network request.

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


def open_page(window, ratio, page='album.html', fragment='#seed=7', url=None):
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu',
                     '--hide-scrollbars', f'--window-size={window[0]},{window[1]}',
                     f'--force-device-scale-factor={ratio}'):
        options.add_argument(argument)
    options.set_capability('goog:loggingPrefs', {'performance': 'ALL', 'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
    driver.set_page_load_timeout(60)
    driver.set_script_timeout(60)
    # The viewport exactly this size (a headless window is at least 500 wide, and keeps
    # part of its size for itself); the device pixel ratio stays the one forced above.
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': window[0], 'height': window[1], 'deviceScaleFactor': 0, 'mobile': False})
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
        if driver.execute_script('return document.querySelectorAll("img, b").length + (window.injected || 0)'):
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

        # Nothing but the page itself and its inlined data was asked for.
        page = 'file://' + at('album.html')
        urls = requests_made(driver)
        if not any(url.startswith(page) for url in urls):
            failures.append(f'{where}: the log of requests misses the page itself: {urls[:5]}')
        check_nothing_else(driver, where, urls, page)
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
    check_site(photos)
    for f in failures:
        print(f'FAIL {f}', file=sys.stderr)
    if failures:
        sys.exit(1)
    print(f'the page paints photos and {len(table) + len(again) + len(table[::5])} transition frames as the player, '
          f'on canvases of {" and ".join(sizes)}')


main()
