#pragma once
#include <string>
#include <string_view>
#include <vector>

// A folder written so that it appears whole or not at all, as TAtomicFile writes a
// file: everything goes into a part-folder beside the target (".NAME.part-XXXXXX"),
// which Commit puts in the target's place (an existing target, file or folder, is
// swapped out and then removed), and which goes, with all that was written into it,
// when the object goes without a commit (a failure) or when a signal ends the tool:
// the names it may hold are given up front, so that the signal handler removes them
// without listing a folder. Owns the part-folder until the commit.
class TPartFolder {
public:
    // `folders` (subfolders, made now) and `files`: every name the folder may hold,
    // relative to it ("photos", "photos/0001.jpg"). EFileError when the part-folder
    // cannot be made.
    TPartFolder(const std::string& path, const std::vector<std::string>& folders,
                const std::vector<std::string>& files);
    ~TPartFolder(); // removes the part-folder unless committed
    TPartFolder(const TPartFolder&) = delete;
    TPartFolder& operator=(const TPartFolder&) = delete;

    // Where a name of the folder is written now, inside the part-folder.
    std::string PathOf(const std::string& name) const { return m_partPath + "/" + name; }
    // Writes one of the names given, whole, straight under its own name (no part-file
    // of its own: a file cut short goes with the part-folder). EFileError naming the
    // folder when the system refuses (a full disk).
    void Write(const std::string& name, std::string_view bytes);
    // Gives the folder the mode the umask leaves of 0777 and puts it in place.
    void Commit();

private:
    std::string m_path;
    std::string m_partPath; // empty once committed
    std::string m_paths;    // what the signal handler removes (TInterruptCleanup::FolderBegan)
};
