// make-demo-music OUT.mid: writes the short piece the demo album plays.
#include <cstdio>
#include <fstream>

#include "MidiFile.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make-demo-music OUT.mid\n");
        return 2;
    }
    const std::vector<uint8_t> piece = MakeDemoPiece();
    // Written beside the target and renamed, so a failure leaves no half-written file.
    const std::string out = argv[1];
    const std::string tmp = out + ".part";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(piece.data()), std::streamsize(piece.size()));
        f.close();
        if (!f) {
            std::remove(tmp.c_str());
            std::fprintf(stderr, "make-demo-music: cannot write %s\n", out.c_str());
            return 1;
        }
    }
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::remove(tmp.c_str());
        std::fprintf(stderr, "make-demo-music: cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
