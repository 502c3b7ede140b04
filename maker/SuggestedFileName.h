#pragma once
#include <QString>

// The file name the save and export dialogs first offer for an album of this title: its
// letters (of any script), digits, spaces and - _ . ( ) , kept; a slash and the other
// characters that some systems refuse in names become "-"; emoji and other symbols are
// left out, as they turn into boxes or question marks once the file is mailed or
// zipped on another system. `fallback` when nothing is left.
QString SuggestedFileName(const QString& title, const QString& fallback);
