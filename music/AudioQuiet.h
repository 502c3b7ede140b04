#pragma once

// Keeps ALSA, SDL and fluidsynth from printing to stderr: on a machine without a sound
// card they would fill the terminal with errors the user cannot act on (the player runs
// silently then). Safe to call more than once, from the UI thread.
void SilenceAudioLibraries();
