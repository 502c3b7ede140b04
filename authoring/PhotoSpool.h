#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Holds converted photos between the check and the write without keeping them in
// memory: a phone's thousand HEICs make gigabytes of JPEG. An unnamed file in the
// album's folder (so on the disk the album goes to, and gone with the process however
// it ends), or in the temporary folder where that folder takes none. Owns its file.
class TPhotoSpool {
public:
    explicit TPhotoSpool(const std::string& folder);
    ~TPhotoSpool();
    TPhotoSpool(const TPhotoSpool&) = delete;
    TPhotoSpool& operator=(const TPhotoSpool&) = delete;

    // Keeps the bytes; returns where they are. Throws EFileError when the disk is full.
    uint64_t Put(const std::vector<uint8_t>& bytes);
    std::vector<uint8_t> Get(uint64_t at, size_t size) const;

private:
    int m_fd = -1;
    uint64_t m_end = 0;
};
