#pragma once
#include <cstdint>
#include <string>

// The inner box of the panel's 100 x 100 thumbnail cells: the largest picture a cell
// keeps. The thumbnail thread has photos decoded straight to the size a cell fits them
// to, so the panel only copies them.
constexpr int32_t PanelThumbnailBox = 89;

// What the control panel needs of the main window: the synchronous send of a private
// message, its click handler (the hide timer toggles the panel through it), closing
// the album, and the album's title and description.
class TPanelHost {
public:
    virtual ~TPanelHost() = default;
    virtual void SendToMain(uint32_t message, uintptr_t wParam, intptr_t lParam) = 0;
    virtual void MainFormClick() = 0;
    // btnClose: stops a running transition first, then closes the main window.
    virtual void CloseAlbum() = 0;
    virtual std::string AlbumTitle() const = 0;
    virtual std::string AlbumDescription() const = 0;
};
