// libFuzzer entry: one album file per input (see AlbumFuzzBody.h).
#include "AlbumFuzzBody.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzalbum::ExerciseAlbum(data, size);
    return 0;
}
