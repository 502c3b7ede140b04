#pragma once
#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

// Holds off the desktop's screen saver and screen blanking through the freedesktop
// screen-saver interface (org.freedesktop.ScreenSaver on the session bus) while a slide
// show runs. A desktop without a session bus or without that service is normal: then
// nothing happens and nothing is printed.
//
// UI thread only. Inhibit is asynchronous, so a slow or hung service never stalls the
// window; a release that comes before the service has answered is carried out as soon
// as the answer (the cookie) arrives. The destructor releases a held inhibition and
// waits briefly for that call, so it is not lost when the program ends.
class TScreenSaverInhibitor : public QObject {
    Q_OBJECT
public:
    explicit TScreenSaverInhibitor(const QString& reason = QStringLiteral("Slide show"));
    // For tests: a given connection (a private bus, or one that is not connected).
    TScreenSaverInhibitor(const QDBusConnection& connection, const QString& reason);
    ~TScreenSaverInhibitor() override;

    // Idempotent: Inhibit while wanted, or Release while not, does nothing.
    void Inhibit();
    void Release();
    void SetInhibited(bool on) { on ? Inhibit() : Release(); }

    bool Wanted() const { return m_wanted; }
    // The service granted the inhibition and it has not been released.
    bool Held() const { return m_cookie != 0; }
    // An Inhibit call awaits the service's answer.
    bool Pending() const { return m_pending; }

private:
    void OnInhibitReply(uint32_t cookie, bool ok);
    void SendUnInhibit(uint32_t cookie, bool wait);

    bool Connected() const { return m_bus && m_bus->isConnected(); }

    std::optional<QDBusConnection> m_bus; // none: no session bus on this desktop
    QString m_reason;
    bool m_wanted = false;
    bool m_pending = false; // an Inhibit call awaits its answer
    QDBusPendingCallWatcher* m_watcher = nullptr;
    uint32_t m_cookie = 0;
};
