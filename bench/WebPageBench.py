#!/usr/bin/python3
"""The web page beside the album and the native engine, in one run: the export's time
and size against the album's; in headless Chromium at 1920x1080, the page opened to
photo 0 painted (a 12-megapixel photo decoded and fitted), and one transition frame per
id drawn by window.quillane.paintTransition with the canvas upload (putImageData)
included, median over its 25 frames; beside it the native engine (effects_bench) when
given.

    bench/WebPageBench.py QUILLANE_ALBUM PLAYER [EFFECTS_BENCH] [PHOTOS]
"""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

tool, player = (os.path.abspath(a) for a in sys.argv[1:3])
effects_bench = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 and sys.argv[3] != '-' else None
photo_count = int(sys.argv[4]) if len(sys.argv) > 4 else 4
work = tempfile.mkdtemp(prefix='web-page-bench-')


def run(*args):
    subprocess.run(args, cwd=work, check=True, stdout=subprocess.DEVNULL)


# 12-megapixel photos with detail throughout (plasma, enlarged), as a camera gives.
photos = []
for i in range(photo_count):
    photos.append(os.path.join(work, f'p{i}.jpg'))
    run('convert', '-seed', str(i + 1), '-size', '1000x750', 'plasma:fractal', '-resize', '4000x3000!',
        '-quality', '90', photos[-1])
album, page = os.path.join(work, 'album'), os.path.join(work, 'album.html')
run(tool, 'create', '-o', album, '--player', player, '--effects', '1-35', *photos)
exports = []
for _ in range(3):
    t0 = time.perf_counter()
    run(tool, 'web', album, page, '--force')
    exports.append(time.perf_counter() - t0)
photo_bytes = sum(os.path.getsize(p) for p in photos)
print(f'{photo_count} photos of 4000x3000, {photo_bytes / 2**20:.1f} MiB of JPEG')
print(f'  album {os.path.getsize(album) / 2**20:.1f} MiB; web page {os.path.getsize(page) / 2**20:.1f} MiB, '
      f'exported in {statistics.median(exports) * 1000:.0f} ms (median of 3)')

options = webdriver.ChromeOptions()
options.binary_location = shutil.which('chromium')
for argument in ('--headless=new', '--no-sandbox', '--disable-dev-shm-usage', '--hide-scrollbars',
                 '--window-size=1920,1080', '--force-device-scale-factor=1'):
    options.add_argument(argument)
driver = webdriver.Chrome(service=Service(shutil.which('chromedriver')), options=options)
driver.set_script_timeout(600)
# The viewport itself 1920x1080 (the window's size would include what a browser keeps
# for itself).
driver.execute_cdp_cmd('Emulation.setDeviceMetricsOverride',
                       {'width': 1920, 'height': 1080, 'deviceScaleFactor': 1, 'mobile': False})
try:
    opens = []
    for _ in range(3):
        driver.get('file://' + page + '#seed=1')
        WebDriverWait(driver, 120).until(lambda d: d.execute_script('return !!window.quillane'))
        opens.append(driver.execute_script(
            'return performance.getEntriesByName("quillane-photo-0")[0].startTime'))
    size = driver.execute_script('const c = window.quillane.canvas(); return [c.width, c.height]')
    print(f'  page opened to photo 0 painted at {size[0]}x{size[1]}: {statistics.median(opens):.0f} ms '
          '(median of 3; the engine compiled, photo 0 decoded and fitted)')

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
shutil.rmtree(work, ignore_errors=True)
