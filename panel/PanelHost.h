#pragma once
#include <cstdint>
#include <string>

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
