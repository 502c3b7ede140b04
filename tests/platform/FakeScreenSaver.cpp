// A stand-in for the desktop's screen-saver service on a private session bus, for the
// inhibitor's tests. It keeps the active inhibitions and answers two extra questions:
// Active() (how many are held) and Calls() (what was asked, in order).
// --delay MS delays every Inhibit answer, to test a release that overtakes it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QTimer>
#include <cstdio>

class TFakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    int delayMs = 0;

public slots:
    uint Inhibit(const QString& app, const QString& reason)
    {
        const uint cookie = m_next++;
        m_calls << QStringLiteral("Inhibit %1 %2 -> %3").arg(app, reason).arg(cookie);
        m_active.insert(cookie);
        if (delayMs > 0) {
            setDelayedReply(true);
            const QDBusMessage reply = message().createReply(cookie);
            QTimer::singleShot(delayMs, this, [reply] { QDBusConnection::sessionBus().send(reply); });
        }
        return cookie;
    }
    void UnInhibit(uint cookie)
    {
        m_calls << QStringLiteral("UnInhibit %1").arg(cookie);
        if (!m_active.remove(cookie))
            m_calls << QStringLiteral("unknown cookie %1").arg(cookie);
    }
    uint Active() { return uint(m_active.size()); }
    QStringList Calls() { return m_calls; }

private:
    uint m_next = 7;
    QSet<uint> m_active;
    QStringList m_calls;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    TFakeScreenSaver fake;
    const QStringList args = app.arguments();
    const int i = args.indexOf(QStringLiteral("--delay"));
    if (i >= 0 && i + 1 < args.size())
        fake.delayMs = args[i + 1].toInt();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &fake, QDBusConnection::ExportAllSlots)
        || !bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver"))) {
        std::fprintf(stderr, "fake screen saver: cannot register on the bus\n");
        return 1;
    }
    return app.exec();
}

#include "FakeScreenSaver.moc"
