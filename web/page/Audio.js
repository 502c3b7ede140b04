// The album's music in the page, through Web Audio: the whole piece decoded once into a
// buffer and repeated by the buffer source itself, so the seam has no gap; a gain for
// the volume, stepped by sixteenths as the player steps it; an analyser that automation
// reads (window.quillane.audioLevel()). A browser lets sound start only from a tap or a
// key, so nothing is made until start() is called from one.
// eslint-disable-next-line no-unused-vars
function QuillaneAudio(element) {
  'use strict';
  // The player's volume: 0 to 15, each step a sixteenth; 10 as its panel shows it first.
  const MaxLevel = 15;
  let level = 10;
  let context = null;
  let gain = null;
  let analyser = null;
  let on = false; // the music wanted on (F3 turns it off and on)
  let samples = null;
  let changedAt = -1; // the context's time of the last volume step

  // The encoded music: in the page, or a site's file of its own, fetched from where the
  // page came from.
  function bytes() {
    if (element.dataset.src)
      return fetch(element.dataset.src).then((response) => {
        if (!response.ok) throw new Error(element.dataset.src + ': ' + response.status);
        return response.arrayBuffer();
      });
    const text = atob(element.textContent.trim());
    const out = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) out[i] = text.charCodeAt(i);
    return Promise.resolve(out.buffer);
  }

  // The callback form: older Safari has no promise from decodeAudioData.
  function decode(data) {
    return new Promise((resolve, reject) => context.decodeAudioData(data, resolve, reject));
  }

  function play(buffer) {
    const source = context.createBufferSource();
    source.buffer = buffer;
    const rate = Number(element.dataset.rate);
    if (element.dataset.loopEnd) {
      source.loop = true;
      source.loopStart = Number(element.dataset.loopStart) / rate;
      source.loopEnd = Number(element.dataset.loopEnd) / rate;
    }
    source.connect(gain);
    source.start();
  }

  // Where the browser refuses sound without a tap (#autoplay), the music waits silent
  // for the first tap or key.
  function resumeOnGesture() {
    const resume = () => {
      window.removeEventListener('pointerdown', resume, true);
      window.removeEventListener('keydown', resume, true);
      if (on) context.resume().catch(() => {});
    };
    window.addEventListener('pointerdown', resume, true);
    window.addEventListener('keydown', resume, true);
  }

  function start() {
    on = true;
    if (context) {
      context.resume().catch(() => {});
      return;
    }
    const Context = window.AudioContext || window.webkitAudioContext;
    context = new Context();
    gain = context.createGain();
    gain.gain.value = level / 16;
    analyser = context.createAnalyser();
    analyser.fftSize = 2048;
    gain.connect(analyser);
    analyser.connect(context.destination);
    if (context.state !== 'running') {
      const resumed = context.resume();
      if (resumed) resumed.catch(() => {});
      resumeOnGesture();
    }
    bytes().then(decode).then(play).catch((e) => console.warn('quillane: the music cannot be played: ' + e));
  }

  return {
    // Whether the album has music in the page.
    present: !!element,
    // From a tap or key: starts the music, or goes on with it.
    start() {
      if (element) start();
    },
    // F3: the music off, or on again where it stopped.
    toggle() {
      if (!element) return;
      if (!on) {
        start();
        return;
      }
      on = false;
      context.suspend().catch(() => {});
    },
    // Steps the volume by `steps` sixteenths, within 0 and 15.
    step(steps) {
      level = Math.max(0, Math.min(MaxLevel, level + steps));
      if (!gain) return;
      gain.gain.value = level / 16;
      changedAt = context.currentTime;
    },
    volume: () => level / 16,
    // Whether the music is wanted on (started and not stopped by F3 or the panel).
    on: () => on,
    state() {
      if (!element) return 'none';
      return on && context && context.state === 'running' ? 'running' : 'suspended';
    },
    // The music's loudness after the volume, as the analyser hears it now: the RMS of
    // its last 2048 samples, 0 (silence, or no music playing) to 1 (full scale); null
    // while those samples still reach back to before the last volume step.
    level() {
      if (!analyser) return 0;
      // Two render blocks more, for what the analyser has not seen yet.
      if (context.currentTime < changedAt + (analyser.fftSize + 256) / context.sampleRate) return null;
      if (!samples) samples = new Float32Array(analyser.fftSize);
      analyser.getFloatTimeDomainData(samples);
      let sum = 0;
      for (const s of samples) sum += s * s;
      return Math.sqrt(sum / samples.length);
    },
  };
}
