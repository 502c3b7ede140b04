#pragma once
#include <SDL.h>
#include <SDL_mixer.h>
#include <alsa/asoundlib.h>
#include <fluidsynth.h>

#include <array>

// Every function the program calls in the music libraries, by library.
#define QUILLANE_SDL_FUNCTIONS(F)                                                                  \
    F(SDL_InitSubSystem) F(SDL_QuitSubSystem) F(SDL_SetHint) F(SDL_SetHintWithPriority) F(SDL_RWFromFile) \
    F(SDL_LogSetOutputFunction)
#define QUILLANE_MIXER_FUNCTIONS(F)                                                                \
    F(Mix_OpenAudioDevice) F(Mix_CloseAudio) F(Mix_QuerySpec) F(Mix_HookMusic) F(Mix_HookMusicFinished) \
    F(Mix_HaltMusic) F(Mix_FreeMusic) F(Mix_LoadMUSType_RW) F(Mix_PlayMusic) F(Mix_PauseMusic)          \
    F(Mix_ResumeMusic) F(Mix_MusicDuration) F(Mix_GetMusicPosition)
#define QUILLANE_FLUIDSYNTH_FUNCTIONS(F)                                                           \
    F(new_fluid_settings) F(delete_fluid_settings) F(fluid_settings_setnum) F(fluid_settings_setint)    \
    F(fluid_settings_dupstr) F(fluid_free) F(new_fluid_synth) F(delete_fluid_synth) F(fluid_synth_sfload) \
    F(fluid_synth_write_s16) F(fluid_synth_write_float) F(fluid_synth_all_notes_off)                    \
    F(fluid_synth_get_active_voice_count) F(fluid_synth_cc) F(fluid_synth_pitch_bend)                   \
    F(fluid_synth_bank_select) F(fluid_synth_program_change) F(new_fluid_player) F(delete_fluid_player) \
    F(fluid_player_add_mem) F(fluid_player_play) F(fluid_player_stop) F(fluid_set_log_function)
#define QUILLANE_ALSA_FUNCTIONS(F)                                                                 \
    F(snd_lib_error_set_handler) F(snd_mixer_open) F(snd_mixer_close) F(snd_mixer_attach)               \
    F(snd_mixer_selem_register) F(snd_mixer_load) F(snd_mixer_handle_events) F(snd_mixer_selem_id_sizeof) \
    F(snd_mixer_selem_id_set_index) F(snd_mixer_selem_id_set_name) F(snd_mixer_find_selem)              \
    F(snd_mixer_selem_has_playback_volume) F(snd_mixer_selem_get_playback_volume_range)                 \
    F(snd_mixer_selem_get_playback_volume) F(snd_mixer_selem_set_playback_volume_all)

// SDL2, SDL2_mixer, fluidsynth and ALSA, opened the first time music or the loudspeaker
// volume is needed instead of by the dynamic loader before main(): together they load
// some fifty libraries, which would delay the first photo although music only starts
// after it is on the screen. The libraries are never closed: the audio thread may be
// mixing until the process ends.
class TMusicLibraries {
public:
    // The libraries with every function found, loaded by the first call from any thread;
    // nullptr when a library or a function is missing (the first call prints why to
    // stderr, Error() keeps it), and the program goes on without music.
    static const TMusicLibraries* Get();
    static const char* Error();

    // The sonames Get opens, in this order: SDL2, SDL2_mixer, fluidsynth, ALSA.
    using TSonames = std::array<const char*, 4>;
    static constexpr TSonames kSonames = {"libSDL2-2.0.so.0", "libSDL2_mixer-2.0.so.0", "libfluidsynth.so.3",
                                          "libasound.so.2"};
    // For tests of a machine that lacks one: other sonames, set before the first Get.
    static void SetSonamesForTest(const TSonames& sonames);

#define QUILLANE_MUSIC_POINTER(name) decltype(&::name) name = nullptr;
    QUILLANE_SDL_FUNCTIONS(QUILLANE_MUSIC_POINTER)
    QUILLANE_MIXER_FUNCTIONS(QUILLANE_MUSIC_POINTER)
    QUILLANE_FLUIDSYNTH_FUNCTIONS(QUILLANE_MUSIC_POINTER)
    QUILLANE_ALSA_FUNCTIONS(QUILLANE_MUSIC_POINTER)
#undef QUILLANE_MUSIC_POINTER
};
