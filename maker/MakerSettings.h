#pragma once
#include <QList>
#include <QString>
#include <cstdint>

#include "AlbumFormat.h"
#include "PhotoSize.h"

// The album's settings as the maker edits them; every change is one undoable step.
struct TMakerSettings {
    QString Title;
    QString Description;
    int IntervalMs = 5000;
    uint8_t PhotoOrder = poForward;
    uint8_t EffectOrder = poRandom;
    QList<uint8_t> Effects = AllEffects(); // the checked transitions, ids 1..35 ascending
    QString MusicPath;                     // empty: no music
    bool FitToMusic = false;               // kept in the show section
    TPhotoSize PhotoSize;                  // larger photos are scaled down; 0 x 0: original

    static QList<uint8_t> AllEffects()
    {
        QList<uint8_t> ids;
        for (int id = 1; id <= 35; ++id)
            ids.append(uint8_t(id));
        return ids;
    }
    bool operator==(const TMakerSettings&) const = default;
};
