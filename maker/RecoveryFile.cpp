/*
 * Picks a draft slot by locking the first free one of sixteen lock files, keeping that lock in
 * m_lock for the object's life. Active means a lock was taken, and Left, Write and Remove touch
 * that slot's .json file only then.
 */
#include "RecoveryFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <chrono>

namespace {
// A seventeenth maker running at once finds no slot.
constexpr int Slots = 16;
// Far beyond any session: a lock goes stale only when its maker is gone, never with age.
constexpr auto NeverStale = std::chrono::hours(24 * 365 * 10);
} // namespace

QString TRecoveryFile::DefaultFolder() { return QFileInfo(QSettings().fileName()).absolutePath(); }

TRecoveryFile::TRecoveryFile(const QString& folder)
{
    if (!QDir().mkpath(folder))
        return;
    const QString base = QDir(folder).filePath(QCoreApplication::applicationName() + "-recovery");
    for (int slot = 0; slot < Slots; ++slot) {
        // Slot 0 is the bare base name; slot 3 is base-3.
        const QString name = slot == 0 ? base : base + '-' + QString::number(slot);
        auto lock = std::make_unique<QLockFile>(name + ".lock");
        lock->setStaleLockTime(NeverStale);
        // Timeout 0: a held slot is passed over at once.
        if (lock->tryLock(0)) {
            m_lock = std::move(lock);
            m_path = name + ".json";
            return;
        }
    }
}

TRecoveryFile::~TRecoveryFile() = default; // the lock goes; the draft stays for the next start

std::optional<TAlbumDraft> TRecoveryFile::Left() const
{
    if (!Active() || !QFileInfo::exists(m_path))
        return std::nullopt;
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        throw EDraftError("it cannot be read: " + f.errorString().toStdString());
    return ReadDraft(f.readAll());
}

QString TRecoveryFile::Write(const QByteArray& bytes)
{
    if (!Active())
        return {};
    QSaveFile f(m_path);
    // QSaveFile writes aside and commit swaps it in, so any failed step leaves the old draft in
    // place and returns the reason.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) < 0 || !f.commit())
        return f.errorString();
    return {};
}

void TRecoveryFile::Remove()
{
    if (Active())
        QFile::remove(m_path);
}
