#pragma once
#include <QLockFile>
#include <QString>
#include <memory>
#include <optional>

#include "AlbumDraft.h"

// The draft a maker keeps of the album being made, so that the work outlives a crash:
// a small file beside the maker's settings, replaced whole (never left half written),
// removed when the album is saved, closed or dropped. Each running maker holds a slot
// of its own under a lock; a slot whose maker died holds a draft to offer.
class TRecoveryFile {
public:
    // Takes the first free slot in `folder` (created when missing). Without one (a
    // folder that cannot be written), Active() is false and nothing is kept.
    explicit TRecoveryFile(const QString& folder);
    ~TRecoveryFile();
    TRecoveryFile(const TRecoveryFile&) = delete;
    TRecoveryFile& operator=(const TRecoveryFile&) = delete;

    // Beside QSettings' file for this application.
    static QString DefaultFolder();

    bool Active() const { return m_lock != nullptr; }
    QString Path() const { return m_path; }
    // The draft a maker that stopped left in this slot: nullopt for none; EDraftError
    // for one that cannot be read (the message says why).
    std::optional<TAlbumDraft> Left() const;
    // Replaces the draft with `bytes` (DraftBytes); returns what went wrong, empty on
    // success. Any thread, one at a time.
    QString Write(const QByteArray& bytes);
    void Remove();

private:
    QString m_path;
    std::unique_ptr<QLockFile> m_lock;
};
