#pragma once
#include <string>

// The control panel's pictures (its background and every state of every button, the
// player's own JPEGs from assets/) for the web page: a JSON object from the picture's
// name ("next-normal", "background", ...) to a data: URI, made once and kept.
const std::string& WebPanelPicturesJson();
