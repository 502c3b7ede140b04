#pragma once
#include <stdexcept>

// Input the author can put right (a photo that is not a JPEG, music without an
// extension, too many photos): the message names the culprit and says what is wrong,
// in words that suit any program that makes albums. Files that cannot be read are
// EFileError instead.
class EAuthoringError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
