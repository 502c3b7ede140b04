#pragma once
#include <stdexcept>

// Input the user can fix (no album, a photo that does not decode, music that cannot be
// read, an odd size): raised before any output file exists.
class EVideoInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
