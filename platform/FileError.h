#pragma once
#include <stdexcept>
#include <string>

// A file that cannot be opened, read or begun for the reason in the message (missing,
// not a regular file, no permission, changed while it was read): the message names the
// file, so a user can put it right. A failure part-way through writing is not this but
// a plain std::runtime_error: the input was fine, the machine let the writer down.
//
// SystemError() is the errno a failed call gave (ENOENT, EACCES...), 0 for a file refused
// for what it is: a program that lists its own words for each file tells them apart.
class EFileError : public std::runtime_error {
public:
    explicit EFileError(const std::string& message, int systemError = 0)
        : std::runtime_error(message), m_systemError(systemError)
    {
    }
    int SystemError() const { return m_systemError; }

private:
    int m_systemError;
};
