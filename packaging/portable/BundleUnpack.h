#pragma once
// Unpacks the bundle carried by a portable player into the cache.
#include <cstdint>
#include <string>

#include "BundleFormat.h"

namespace portable {

// The cache entry's name for a bundle: its hash in 16 hex digits.
std::string EntryName(const bundle::THeader& header);

// Makes sure cacheDir/EntryName(header) holds the bundle found at `offset` of the
// open file `fd`, and returns that path. An entry that is there is used as it is (and
// marked as used now); otherwise the bundle is unpacked into a fresh ".unpack-"
// directory beside it and renamed into place in one step, so a reader sees all of it
// or nothing. When another start renamed its own copy in first, that one is used and
// ours removed. Throws ECachePlaceError when the cache cannot be written (a full disk),
// std::runtime_error for a damaged bundle; either way leaves nothing behind.
std::string UnpackBundle(int fd, uint64_t offset, const bundle::THeader& header, const std::string& cacheDir);

// Decompresses and writes the entries into the existing, empty directory `dir`,
// checking the bundle's hash. Throws std::runtime_error; the caller removes `dir`.
void UnpackInto(int fd, uint64_t offset, const bundle::THeader& header, const std::string& dir);

} // namespace portable
