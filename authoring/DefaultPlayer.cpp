#include "DefaultPlayer.h"

#include "OwnPath.h"

std::string DefaultPlayer()
{
    const std::string portable = CompanionProgram("quillane-player-portable");
    // A build without the portable player (the sanitizer builds) uses the plain one.
    return portable.empty() ? OwnDirectory() + "/quillane-player" : portable;
}
