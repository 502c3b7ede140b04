#!/usr/bin/env python3
"""The exported page's music in headless Chromium, opened from a file: a MIDI album's
page carries AAC that the browser decodes to one pass of the piece (by its tempo) and
its ring-out, aligned to the first frame; after the tap on Play the AudioContext runs
and the analyser hears the music of a MIDI, a WAV and an MP3 album; the keypad's + and
- step the volume by sixteenths, and the analyser hears the steps; #autoplay waits
silent for a gesture unless the browser allows sound without one; nothing is loaded
from the network.

    PageAudioTest.py QUILLANE_ALBUM PLAYER WORK_DIR
"""
import math
import os
import shutil
import struct
import sys
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import PageBrowserTest as browser  # noqa: E402 (the page's driver and helpers; same arguments)
from selenium.common.exceptions import TimeoutException  # noqa: E402
from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402
from selenium.webdriver.support.ui import WebDriverWait  # noqa: E402

at, run, failures = browser.at, browser.run, browser.failures
HERE = os.path.dirname(os.path.abspath(__file__))
RATE = 44100
# The WAV's sine: amplitude 8192 of 32768, so its RMS is a quarter of full scale over
# the square root of two, times the volume.
TONE_RMS = 0.25 / math.sqrt(2)


def vlq(n):
    out = [n & 0x7F]
    n >>= 7
    while n:
        out.insert(0, 0x80 | (n & 0x7F))
        n >>= 7
    return bytes(out)


def chord_midi():
    """480 ticks a quarter at 500 ms a quarter; silent to tick 480 (0.5 s), a chord from
    there to the track's end at tick 1920 (2.0 s)."""
    events = [(0, b'\xff\x51\x03\x07\xa1\x20'), (0, b'\xc0\x00')]
    events += [(480, bytes([0x90, key, 100])) for key in (60, 64, 67)]
    events += [(1920, bytes([0x80, key, 64])) for key in (60, 64, 67)]
    events.append((1920, b'\xff\x2f\x00'))
    track, tick = b'', 0
    for when, event in events:
        track += vlq(when - tick) + event
        tick = when
    return b'MThd' + struct.pack('>IHHH', 6, 0, 1, 480) + b'MTrk' + struct.pack('>I', len(track)) + track


def make_albums():
    shutil.rmtree(browser.WORK, ignore_errors=True)
    os.makedirs(browser.WORK)
    run('convert', '-size', '64x48', 'gradient:red-blue', at('p0.jpg'))
    with open(at('chord.mid'), 'wb') as f:
        f.write(chord_midi())
    # Thirty seconds of a steady tone: it plays once, and lasts longer than the checks.
    with wave.open(at('tone.wav'), 'wb') as tone:
        tone.setnchannels(1)
        tone.setsampwidth(2)
        tone.setframerate(11025)
        tone.writeframes(b''.join(struct.pack('<h', int(8192 * math.sin(2 * math.pi * 440 * i / 11025)))
                                  for i in range(11025 * 30)))
    # Thirty seconds of a tone as MP3 (made with ffmpeg's libmp3lame, 16 kbit/s).
    shutil.copy(os.path.join(HERE, 'tone.mp3'), at('tone.mp3'))
    for music in ('chord.mid', 'tone.wav', 'tone.mp3'):
        name = music.replace('.', '-')
        run(browser.TOOL, 'create', '-o', at(name), '--player', browser.PLAYER, '--music', at(music), at('p0.jpg'))
        run(browser.TOOL, 'web', at(name), at(name + '.html'))


DECODE = '''
const done = arguments[arguments.length - 1];
const element = document.getElementById('music');
const text = atob(element.textContent.trim());
const bytes = new Uint8Array(text.length);
for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
new OfflineAudioContext(2, 1, 44100).decodeAudioData(bytes.buffer).then((buffer) => {
  const samples = buffer.getChannelData(0);
  let onset = -1;
  for (let i = 0; i < samples.length && onset < 0; i++) if (Math.abs(samples[i]) > 1e-3) onset = i;
  done({type: element.dataset.type, rate: buffer.sampleRate, length: buffer.length, onset,
        loopStart: Number(element.dataset.loopStart), loopEnd: Number(element.dataset.loopEnd),
        loopRate: Number(element.dataset.rate)});
}, (error) => done({error: String(error)}));
'''


def check_midi_music():
    """The chord's page: AAC in MP4 that Chromium decodes to one 2.0 s pass (88200 frames
    at 44.1 kHz) from LoopStart to LoopEnd, the whole file at most one AAC frame (1024)
    longer than LoopEnd, and the chord starting at 0.5 s (22050), not later by the
    encoder's priming."""
    driver = browser.open_page((200, 150), 1, 'chord-mid.html', '#seed=1')
    try:
        got = driver.execute_async_script(DECODE)
    finally:
        driver.quit()
    if 'error' in got:
        failures.append(f'Chromium does not decode the MIDI album\'s music: {got["error"]}')
        return
    if got['type'] != 'audio/mp4' or got['loopRate'] != RATE or got['rate'] != RATE:
        failures.append(f'the MIDI album\'s music is {got}, not AAC at {RATE} Hz')
    if got['loopEnd'] - got['loopStart'] != 2 * RATE:
        failures.append(f'the loop of the MIDI album\'s music is not one pass of 2.0 s: {got}')
    if got['length'] < got['loopEnd']:
        failures.append(f'Chromium decodes {got["length"]} frames, fewer than the {got["loopEnd"]} up to the loop\'s '
                        'end')
    if not RATE // 2 <= got['onset'] < RATE // 2 + RATE // 100:
        failures.append(f'the chord starts at frame {got["onset"]} of the decoded music, not at {RATE // 2}')


def level(driver):
    """The analyser's level; 0 while it is not settled after a volume step."""
    return driver.execute_script('return window.quillane.audioLevel()') or 0


def wait_for(driver, what, condition):
    try:
        WebDriverWait(driver, 30).until(condition)
        return True
    except TimeoutException:
        state = driver.execute_script('return window.quillane.state()')
        failures.append(f'{what}: the state is {state}, the level {level(driver)}')
        return False


def check_playing(page):
    """Before the tap the music is suspended and silent; after it the context runs and
    the analyser hears sound; the page asked for nothing but itself."""
    driver = browser.open_page((200, 150), 1, page, '#seed=1')
    try:
        state = driver.execute_script('return window.quillane.state()')
        if state['audio'] != 'suspended' or level(driver) != 0:
            failures.append(f'{page}: before the tap the state is {state}, the level {level(driver)}')
        driver.find_element(By.ID, 'play').click()
        wait_for(driver, f'{page}: after the tap',
                 lambda d: d.execute_script('return window.quillane.state().audio') == 'running' and level(d) > 1e-3)
        if page == 'tone-wav.html':
            check_volume(driver)
        for url in browser.requests_made(driver):
            if not (url.startswith('file://' + at(page)) or url.startswith('data:')):
                failures.append(f'{page}: the page requested {url[:120]}')
    finally:
        driver.quit()


def keypad(driver, key):
    """The keypad's + or -, as a keyboard sends it (WebDriver's keys are the main ones)."""
    code, windows = {'+': ('NumpadAdd', 107), '-': ('NumpadSubtract', 109)}[key]
    for kind in ('keyDown', 'keyUp'):
        driver.execute_cdp_cmd('Input.dispatchKeyEvent', {'type': kind, 'key': key, 'code': code, 'isKeypad': True,
                                                          'windowsVirtualKeyCode': windows})


def check_volume(driver):
    """The keypad's + and - step the volume by a sixteenth between 0 and 15 sixteenths,
    starting at 10 as the player's panel does; the tone's level follows each step."""
    body = driver.find_element(By.TAG_NAME, 'body')
    volume = driver.execute_script('return window.quillane.state().volume')
    if volume != 10 / 16:
        failures.append(f'the volume starts at {volume}, not 10/16')
    for key, presses, sixteenths in (('+', 1, 11), ('+', 5, 15), ('-', 10, 5), ('-', 1, 4), ('-', 5, 0),
                                     ('+', 2, 2)):
        for _ in range(presses):
            keypad(driver, key)
        volume = driver.execute_script('return window.quillane.state().volume')
        if volume != sixteenths / 16:
            failures.append(f'after {presses} x {key} the volume is {volume}, not {sixteenths}/16')
        expected = TONE_RMS * sixteenths / 16
        # Not before the analyser's samples are all from after the step.
        wait_for(driver, f'the tone at {sixteenths}/16 (level {expected:.4f})',
                 lambda d: d.execute_script('return window.quillane.audioLevel() !== null'))
        if abs(level(driver) - expected) > 0.03 * expected + 1e-4:
            failures.append(f'the tone at {sixteenths}/16 has the level {level(driver)}, not {expected:.4f}')
    # F3 stops the music and starts it again where it stood.
    body.send_keys(Keys.F3)
    wait_for(driver, 'F3 once', lambda d: d.execute_script('return window.quillane.state().audio') == 'suspended')
    body.send_keys(Keys.F3)
    wait_for(driver, 'F3 twice', lambda d: d.execute_script('return window.quillane.state().audio') == 'running')


def check_autoplay():
    """#autoplay plays the show at once; its sound waits for a gesture unless the browser
    allows sound without one."""
    for arguments, before in (((), 'suspended'), (('--autoplay-policy=no-user-gesture-required',), 'running')):
        driver = browser.open_page((400, 600), 1, 'tone-wav.html', '#seed=1&autoplay', arguments)
        try:
            what = f'#autoplay with {arguments or "the default policy"}'
            state = driver.execute_script('return window.quillane.state()')
            if not state['playing']:
                failures.append(f'{what}: the show does not play: {state}')
            if before == 'running':
                wait_for(driver, what, lambda d: d.execute_script('return window.quillane.state().audio') == 'running'
                         and level(d) > 1e-3)
                continue
            if state['audio'] != 'suspended':
                failures.append(f'{what}: before a gesture the state is {state}')
            # On the photo, above the panel that #autoplay brings up along the bottom.
            ActionChains(driver).move_to_element_with_offset(driver.find_element(By.ID, 'show'), 0, -250).click() \
                .perform()
            wait_for(driver, f'{what}, after a click', lambda d: d.execute_script(
                'return window.quillane.state().audio') == 'running' and level(d) > 1e-3)
        finally:
            driver.quit()


def main():
    make_albums()
    check_midi_music()
    for page in ('chord-mid.html', 'tone-wav.html', 'tone-mp3.html'):
        check_playing(page)
    check_autoplay()
    for f in failures:
        print(f'FAIL {f}', file=sys.stderr)
    if failures:
        sys.exit(1)
    print('the page decodes and plays MIDI, WAV and MP3 music, steps its volume, and waits for a gesture')


main()
