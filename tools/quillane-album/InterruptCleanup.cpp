/*
 * Keeps the part-file paths and one part-folder list in fixed storage that a signal handler can
 * read without locks or allocation, and installs that handler the first time anything registers.
 * Each slot moves from Free to Filling to Ready; only Began claims a slot, and the handler and
 * Ended use only Ready slots, whose path is whole.
 */
#include "InterruptCleanup.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

constinit TInterruptCleanup TInterruptCleanup::s_instance;

namespace {

extern "C" void RemovePartFilesAndDie(int sig)
{
    TInterruptCleanup::Instance().RemoveAll();
    // Ended by the same signal, as without the handler: the caller sees how it ended.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

void TInterruptCleanup::Began(const std::string& partPath) noexcept
{
    if (partPath.size() >= PATH_MAX)
        return; // a path the system could not have made
    InstallHandlers();
    for (TSlot& slot : m_slots) {
        int expected = Free;
        // The compare-exchange keeps two threads from claiming one slot; when all eight are taken,
        // the path is not registered.
        if (!slot.State.compare_exchange_strong(expected, Filling))
            continue;
        std::memcpy(slot.Path, partPath.c_str(), partPath.size() + 1);
        // Ready is stored only after the copy, so the handler never reads a half-written path.
        slot.State.store(Ready);
        return;
    }
}

void TInterruptCleanup::Ended(const std::string& partPath) noexcept
{
    for (TSlot& slot : m_slots)
        if (slot.State.load() == Ready && partPath == slot.Path) {
            slot.State.store(Free);
            return;
        }
}

void TInterruptCleanup::FolderBegan(const char* paths) noexcept
{
    InstallHandlers();
    m_folder.store(paths);
}

void TInterruptCleanup::FolderEnded() noexcept { m_folder.store(nullptr); }

void TInterruptCleanup::RemoveAll() noexcept
{
    for (TSlot& slot : m_slots)
        if (slot.State.load() == Ready)
            ::unlink(slot.Path);
    const char* path = m_folder.load();
    for (; path && *path; path += std::strlen(path) + 1) {
        // A trailing slash marks a folder: rmdir removes it only when empty, which it is by then,
        // since its files came earlier in the list.
        if (path[std::strlen(path) - 1] == '/')
            ::rmdir(path);
        else
            ::unlink(path);
    }
}

void TInterruptCleanup::InstallHandlers() noexcept
{
    // exchange installs the handlers once, even when two threads register at the same moment.
    if (m_installed.exchange(true))
        return;
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        CatchUnlessIgnored(sig, RemovePartFilesAndDie);
    ::signal(SIGXFSZ, SIG_IGN);
}

void CatchUnlessIgnored(int sig, void (*handler)(int)) noexcept
{
    struct sigaction before {};
    if (::sigaction(sig, nullptr, &before) != 0 || before.sa_handler == SIG_IGN)
        return;
    struct sigaction action {};
    action.sa_handler = handler;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
}
