#!/usr/bin/python3
"""The web page beside the album and the native tools, in one run, medians:
  - the export's time and size, the single file and the --site folder, against the
    album's size;
  - in headless Chromium at 1920x1080, the page opened to photo 0 painted (a
    12-megapixel photo decoded and fitted; the single file from file://, the site from a
    local http.server), against the native `quillane-album fit` of the same photo to the
    same size (process start, decode, fit and writing the picture);
  - one transition frame per id drawn by window.quillane.paintTransition, the canvas
    upload (putImageData) included, median over its 25 frames, and the slowest; beside
    it the native engine (effects_bench) when given;
  - page memory with MEMORY_PHOTOS photos (the same photos repeated; 0 skips it), the
    single file and the site: the renderer process's resident memory and the page's
    JavaScript heap, once photo 0 is painted and again after stepping through 10 photos.

    bench/WebPageBench.py QUILLANE_ALBUM PLAYER [EFFECTS_BENCH|-] [PHOTOS] [MEMORY_PHOTOS]
"""
import functools
import http.server
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

tool, player = (os.path.abspath(a) for a in sys.argv[1:3])
effects_bench = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != '-' else None
photo_count = int(sys.argv[4]) if len(sys.argv) > 4 else 4
memory_photos = int(sys.argv[5]) if len(sys.argv) > 5 else 200
work = tempfile.mkdtemp(prefix='web-page-bench-')
W, H = 1920, 1080


def run(*args):
    subprocess.run(args, cwd=work, check=True, stdout=subprocess.DEVNULL)


def timed(*args):
    t0 = time.perf_counter()
    run(*args)
    return time.perf_counter() - t0


def folder_bytes(path):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(path) for f in fs)


class Quiet(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def serve(folder):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), functools.partial(Quiet, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f'http://127.0.0.1:{server.server_address[1]}/'


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which('chromium')
    for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--hide-scrollbars',
                     f'--window-size={W},{H}', '--force-device-scale-factor=1'):
        options.add_argument(argument)
    driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
    driver.set_script_timeout(600)
    driver.set_page_load_timeout(600)
    # The viewport itself 1920x1080 (the window's size would include what a browser
    # keeps for itself).
    driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                           {'width': W, 'height': H, 'deviceScaleFactor': 1, 'mobile': False})
    return driver


def open_show(driver, url):
    driver.get(url + '#seed=1')
    WebDriverWait(driver, 600).until(lambda d: d.execute_script('return !!(window.quillane || window.quillaneFailure)'))
    failure = driver.execute_script('return window.quillaneFailure || null')
    if failure:
        sys.exit(f'the page failed: {failure}')
    return driver.execute_script('return performance.getEntriesByName("quillane-photo-0")[0].startTime')


def renderer_rss(driver):
    """Resident MiB of the browser's renderer processes (the page's), from /proc."""
    children, info = {}, {}
    for pid in filter(str.isdigit, os.listdir('/proc')):
        try:
            with open(f'/proc/{pid}/stat') as f:
                ppid = int(f.read().rsplit(')', 1)[1].split()[1])
            with open(f'/proc/{pid}/cmdline', 'rb') as f:
                cmdline = f.read().decode(errors='replace')
            with open(f'/proc/{pid}/status') as f:
                rss = int(re.search(r'VmRSS:\s+(\d+)', f.read()).group(1)) / 1024
        except (OSError, AttributeError):
            continue
        children.setdefault(ppid, []).append(int(pid))
        info[int(pid)] = (cmdline, rss)
    todo, total = [driver.service.process.pid], 0.0
    while todo:
        pid = todo.pop()
        todo += children.get(pid, [])
        if pid in info and '--type=renderer' in info[pid][0]:
            total = max(total, info[pid][1])  # the page's renderer: the largest
    return total


def memory(driver):
    heap = driver.execute_cdp_cmd('Runtime.getHeapUsage', {})
    return renderer_rss(driver), heap['usedSize'] / 2**20


# 12-megapixel photos with detail throughout (plasma, enlarged), as a camera gives.
photos = []
for i in range(max(photo_count, 2)):
    photos.append(os.path.join(work, f'p{i}.jpg'))
    run('convert', '-seed', str(i + 1), '-size', '1000x750', 'plasma:fractal', '-resize', '4000x3000!',
        '-quality', '90', photos[-1])
album, page, site = (os.path.join(work, n) for n in ('album', 'album.html', 'site'))
run(tool, 'create', '-o', album, '--player', player, '--effects', '1-35', *photos)
page_times = [timed(tool, 'web', album, page, '--force') for _ in range(3)]
site_times = [timed(tool, 'web', album, '--site', site) for _ in range(3)]
fits = [timed(tool, 'fit', photos[0], str(W), str(H), os.path.join(work, 'fit.ppm')) for _ in range(5)]
photo_bytes = sum(os.path.getsize(p) for p in photos)
print(f'{len(photos)} photos of 4000x3000, {photo_bytes / 2**20:.1f} MiB of JPEG; album '
      f'{os.path.getsize(album) / 2**20:.1f} MiB')
print('  export           size MiB   ms (median of 3)')
print(f'  single file      {os.path.getsize(page) / 2**20:8.1f}  {statistics.median(page_times) * 1000:5.0f}')
print(f'  --site folder    {folder_bytes(site) / 2**20:8.1f}  {statistics.median(site_times) * 1000:5.0f}')

server, origin = serve(site)
driver = browser()
try:
    opens = [open_show(driver, 'file://' + page) for _ in range(3)]
    site_opens = [open_show(driver, origin + 'index.html') for _ in range(3)]
    size = driver.execute_script('const c = window.quillane.canvas(); return [c.width, c.height]')
    print(f'  open to photo 0 painted at {size[0]}x{size[1]}, ms (median of 3; engine started, photo 0 decoded '
          'and fitted)')
    print(f'    single file (file://)   {statistics.median(opens):6.0f}')
    print(f'    site (http, localhost)  {statistics.median(site_opens):6.0f}')
    print(f'    native: quillane-album fit of the same photo to {W}x{H} (process, decode, fit, write; median of 5) '
          f'{statistics.median(fits) * 1000:6.0f}')
    web = driver.execute_script('''
      const medians = [];
      for (let id = 1; id <= 35; id++) {
        const times = [];
        for (let progress = 4; progress <= 100; progress += 4) {
          const t0 = performance.now();
          window.quillane.paintTransition(id, 0, 1, progress, 12345);
          times.push(performance.now() - t0);
        }
        times.sort((a, b) => a - b);
        medians.push(times[12]);
      }
      return medians;''')
finally:
    driver.quit()

native = {}
if effects_bench:
    out = subprocess.run([effects_bench, '3'], check=True, capture_output=True, text=True).stdout
    hd = out[:out.index('3840x2160')] if '3840x2160' in out else out
    native = {int(m[0]): float(m[1]) for m in re.findall(r'id\s+(\d+)\s+([\d.]+) ms', hd)}
print(f'  one transition frame at {size[0]}x{size[1]}, median ms (the page: engine + canvas upload; timer '
      'resolution 0.1 ms)')
print(f'  id   page  native{"" if native else " (give EFFECTS_BENCH)"}')
for id_ in range(1, 36):
    print(f'  {id_:2}  {web[id_ - 1]:5.2f}  {native.get(id_, float("nan")):6.3f}' if native else
          f'  {id_:2}  {web[id_ - 1]:5.2f}')
slowest = max(range(35), key=lambda i: web[i])
print(f'  slowest in the page: id {slowest + 1}, {web[slowest]:.2f} ms' +
      (f'; native slowest {max(native.values()):.3f} ms' if native else ''))

if memory_photos:
    many = [photos[i % len(photos)] for i in range(memory_photos)]
    big_album, big_page, big_site = (os.path.join(work, n) for n in ('big', 'big.html', 'big-site'))
    run(tool, 'create', '-o', big_album, '--player', player, '--effects', '1-35', *many)
    run(tool, 'web', big_album, big_page)
    run(tool, 'web', big_album, '--site', big_site)
    server.shutdown()
    server, origin = serve(big_site)
    print(f'  page memory with {memory_photos} photos of 4000x3000 (the {len(photos)} above repeated), MiB: '
          'renderer resident / JavaScript heap')
    for what, url in (('site', origin + 'index.html'), ('single file', 'file://' + big_page)):
        driver = browser()
        try:
            open_show(driver, url)
            opened = memory(driver)
            for page_ in range(1, 11):
                driver.execute_script('return window.quillane.goto(arguments[0])', page_)
            WebDriverWait(driver, 600).until(lambda d: d.execute_script('return window.quillane.state().page') == 10)
            stepped = memory(driver)
        finally:
            driver.quit()
        print(f'    {what:12} opened {opened[0]:6.0f} / {opened[1]:5.0f}   after 10 steps {stepped[0]:6.0f} / '
              f'{stepped[1]:5.0f}')
server.shutdown()
shutil.rmtree(work, ignore_errors=True)
