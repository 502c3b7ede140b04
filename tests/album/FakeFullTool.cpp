// Stands in for quillane-album-full in the front's tests: writes its argv (argv[0]
// first), one argument per NUL, to $QUILLANE_FAKE_LOG, says so on stdout and exits
// with $QUILLANE_FAKE_STATUS.
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    const char* log = std::getenv("QUILLANE_FAKE_LOG");
    const char* status = std::getenv("QUILLANE_FAKE_STATUS");
    if (!log || !status)
        return 99;
    std::FILE* f = std::fopen(log, "wb");
    if (!f)
        return 98;
    for (int i = 0; i < argc; ++i)
        std::fwrite(argv[i], 1, std::strlen(argv[i]) + 1, f);
    std::fclose(f);
    std::puts("the full tool ran");
    return std::atoi(status);
}
