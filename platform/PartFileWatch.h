#pragma once
#include <string>

// Told of each part-file a TAtomicFile begins and of its end (renamed into place or
// removed), on the thread that owns the file. For a program that removes the part-files
// in progress itself when a signal ends it; a watch takes no ownership of the files.
class IPartFileWatch {
public:
    virtual void Began(const std::string& partPath) noexcept = 0;
    virtual void Ended(const std::string& partPath) noexcept = 0;

protected:
    ~IPartFileWatch() = default;
};
