#pragma once
#include <cstdint>
#include <cstdio>

extern "C" {
#include <libavformat/avio.h>
}

// Where a seek of FFmpeg's I/O over bytes in memory goes: `offset` from the start, the
// position or the end (whence SEEK_SET, SEEK_CUR or SEEK_END; AVSEEK_FORCE is no matter
// in memory). -1 for any other whence or a place before the start; the caller answers
// AVSEEK_SIZE, and decides about places past the end.
inline int64_t MemorySeekTarget(int64_t offset, int whence, int64_t position, int64_t size)
{
    int64_t target = offset;
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: break;
    case SEEK_CUR: target += position; break;
    case SEEK_END: target += size; break;
    default: return -1;
    }
    return target < 0 ? -1 : target;
}
