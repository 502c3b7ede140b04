#pragma once
#include <stdexcept>

// A file that cannot be opened, read or begun for the reason in the message (missing,
// not a regular file, no permission, changed while it was read): the message names the
// file, so a user can put it right. A failure part-way through writing is not this but
// a plain std::runtime_error: the input was fine, the machine let the writer down.
class EFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
