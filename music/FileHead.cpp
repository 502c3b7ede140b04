/*
 * Checks a path's type, and reads a bounded prefix of a file in steps of at most 64 KiB.
 */
#include "FileHead.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>

bool IsRegularFile(const std::string& name)
{
    struct stat st;
    return !name.empty() && stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool ReadFileHead(const std::string& name, std::vector<uint8_t>& data, size_t max)
{
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return false;
    data.clear();
    char buffer[64 * 1024];
    while (data.size() < max && in) {
        in.read(buffer, std::streamsize(std::min(sizeof buffer, max - data.size())));
        data.insert(data.end(), buffer, buffer + in.gcount());
    }
    // Reaching the end of the file sets failbit, not badbit, so a file shorter than max still
    // succeeds.
    return !in.bad();
}
