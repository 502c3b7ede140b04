/*
 * Picks the player program that sits in this tool's own directory.
 */
#include "DefaultPlayer.h"

#include "ToolSupport.h"

std::string DefaultPlayerPath() { return OwnDirectory() + "/quillane-player"; }
