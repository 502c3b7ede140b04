#pragma once
// The transition subcommands of quillane-album; argv holds the arguments after the
// subcommand's name. They return the exit status: 0 done, 2 bad arguments or input
// (nothing written), 1 a file that could not be written.
int FrameCommand(int argc, char** argv);
int PreviewCommand(int argc, char** argv);
