#pragma once
#include <cstdint>

// The private messages through which every command reaches the main window. All are
// delivered synchronously (see Inbox.h); none is ever posted.
constexpr uint32_t WM_USER = 1024;
constexpr uint32_t WM_THUMBNAILREADY = WM_USER + 258; // 1282, to the panel
constexpr uint32_t WM_GOTOPHOTO = WM_USER + 259;      // 1283
constexpr uint32_t WM_SETUPMUSIC = WM_USER + 260;     // 1284
constexpr uint32_t WM_VIEWERCOMMAND = WM_USER + 261;  // 1285

// Viewer commands (WM_VIEWERCOMMAND's first parameter). Where the argument matters only
// its low byte counts: 0 is off/stop/down, anything else on/play/up.
enum TViewerCommand : uint32_t {
    cmdFirst = 1,
    cmdPrevious = 2,
    cmdNext = 3,
    cmdLast = 4,
    cmdMusic = 5,
    cmdSlideShow = 6,
    cmdVolume = 7,
    cmdThumbView = 8,
};
