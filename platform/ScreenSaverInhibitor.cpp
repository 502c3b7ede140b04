#include "ScreenSaverInhibitor.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <optional>

#include "SessionBus.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kAppName = QStringLiteral("Quillane");
// The release at exit waits this long at most; a service that does not answer by then
// drops the inhibition anyway when our bus connection closes.
constexpr int kReleaseTimeoutMs = 500;
// Bounds how long the destructor may wait for an Inhibit still under way.
constexpr int kInhibitTimeoutMs = 2000;

// The session bus, without letting libdbus try to launch one when the desktop has none.
// Without one, QtDBus is not touched at all (no bus thread is started).
std::optional<QDBusConnection> SessionBusIfAny()
{
    if (!HaveSessionBus())
        return std::nullopt;
    return QDBusConnection::sessionBus();
}
} // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(const QString& reason)
    : m_bus(SessionBusIfAny()), m_reason(reason)
{
}

TScreenSaverInhibitor::TScreenSaverInhibitor(const QDBusConnection& connection, const QString& reason)
    : m_bus(connection), m_reason(reason)
{
}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    m_wanted = false;
    if (QDBusPendingCallWatcher* watcher = m_watcher) {
        // An Inhibit still under way: wait for its cookie (bounded by the call's own
        // timeout) and hand it back below, rather than in the answer's handler.
        watcher->disconnect(this);
        watcher->waitForFinished();
        QDBusPendingReply<uint32_t> reply = *watcher;
        if (reply.isValid())
            m_cookie = reply.value();
    }
    if (m_cookie != 0)
        SendUnInhibit(m_cookie, true);
    m_cookie = 0;
}

void TScreenSaverInhibitor::Inhibit()
{
    if (m_wanted)
        return;
    m_wanted = true;
    if (m_pending || m_cookie != 0 || !Connected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << kAppName << m_reason;
    // Do not let the bus start a service for us: if none runs, there is no screen saver.
    call.setAutoStartService(false);
    m_pending = true;
    m_watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, kInhibitTimeoutMs), this);
    connect(m_watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        QDBusPendingReply<uint32_t> reply = *w;
        w->deleteLater();
        m_watcher = nullptr;
        OnInhibitReply(reply.isValid() ? reply.value() : 0, reply.isValid());
    });
}

void TScreenSaverInhibitor::Release()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    if (m_cookie != 0) {
        SendUnInhibit(m_cookie, false);
        m_cookie = 0;
    }
    // A pending Inhibit is released when its answer arrives.
}

void TScreenSaverInhibitor::OnInhibitReply(uint32_t cookie, bool ok)
{
    m_pending = false;
    if (!ok || cookie == 0)
        return; // no such service, or it refused: nothing is held
    if (m_wanted) {
        m_cookie = cookie;
        return;
    }
    SendUnInhibit(cookie, false);
}

void TScreenSaverInhibitor::SendUnInhibit(uint32_t cookie, bool wait)
{
    if (!Connected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    call.setAutoStartService(false);
    if (wait)
        m_bus->call(call, QDBus::Block, kReleaseTimeoutMs);
    else
        m_bus->asyncCall(call);
}
