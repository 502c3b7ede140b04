#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <optional>
#include <unistd.h>

#include "QtTestMain.h"
#include "ScreenSaverInhibitor.h"
#include "SessionBus.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");

// Serves events until cond holds; generous, as the bus is another process.
bool WaitFor(const std::function<bool()>& cond, int ms = 10000)
{
    QDeadlineTimer deadline(ms);
    while (!cond()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Whatever Qt logs and whatever reaches file descriptor 2 while it lives.
class TOutputCapture {
public:
    TOutputCapture()
    {
        s_messages.clear();
        m_previousHandler = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { s_messages << m; });
        std::fflush(stderr);
        m_savedFd = dup(2);
        m_file = std::tmpfile();
        dup2(fileno(m_file), 2);
    }
    ~TOutputCapture() { Restore(); }
    QString Text()
    {
        Restore();
        std::string err;
        std::rewind(m_file);
        char buf[512];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, m_file)) > 0)
            err.append(buf, n);
        return s_messages.join('\n') + QString::fromStdString(err);
    }

private:
    void Restore()
    {
        if (m_savedFd < 0)
            return;
        std::fflush(stderr);
        dup2(m_savedFd, 2);
        close(m_savedFd);
        m_savedFd = -1;
        qInstallMessageHandler(m_previousHandler);
    }
    static inline QStringList s_messages;
    QtMessageHandler m_previousHandler = nullptr;
    int m_savedFd = -1;
    std::FILE* m_file = nullptr;
};

// A private session bus (dbus-daemon) for one test, and optionally the fake service.
class TPrivateBus {
public:
    bool Start()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            return false;
        m_daemon.start(daemon, {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_daemon.waitForStarted(10000) || !WaitFor([&] { return m_daemon.canReadLine(); }))
            return false;
        address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        static int serial = 0;
        m_name = QStringLiteral("private-bus-%1").arg(++serial);
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, m_name));
        return bus->isConnected();
    }
    bool StartFake(const QStringList& args = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        m_fake.setProcessEnvironment(env);
        m_fake.setProcessChannelMode(QProcess::ForwardedChannels);
        m_fake.start(QStringLiteral(FAKE_SCREENSAVER_PATH), args);
        return m_fake.waitForStarted(10000)
            && WaitFor([&] { return bus->interface()->isServiceRegistered(kService).value(); });
    }
    QVariant AskFake(const char* method)
    {
        QDBusMessage m = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/ScreenSaver"),
                                                        kService, QString::fromLatin1(method));
        const QDBusMessage reply = bus->call(m, QDBus::Block, 5000);
        return reply.arguments().value(0);
    }
    uint Active() { return AskFake("Active").toUInt(); }
    QStringList Calls() { return AskFake("Calls").toStringList(); }
    ~TPrivateBus()
    {
        bus.reset();
        if (!m_name.isEmpty())
            QDBusConnection::disconnectFromBus(m_name);
        for (QProcess* p : {&m_fake, &m_daemon}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(5000);
            }
        }
    }
    QString address;
    std::unique_ptr<QDBusConnection> bus;

private:
    QString m_name;
    QProcess m_daemon;
    QProcess m_fake;
};

int CountStarting(const QStringList& calls, const QString& prefix)
{
    int n = 0;
    for (const QString& c : calls)
        n += c.startsWith(prefix);
    return n;
}

} // namespace

// A desktop without a session bus, with a bus address that leads nowhere, or with a bus
// but no screen-saver service: the slide show runs as usual, nothing is held and
// nothing is printed.
TEST(ScreenSaverInhibitor, NoBusOrNoServiceIsQuietAndHoldsNothing)
{
    TPrivateBus emptyBus;
    const bool haveBus = emptyBus.Start();

    struct Case {
        const char* name;
        std::function<std::unique_ptr<TScreenSaverInhibitor>()> make;
    };
    std::vector<Case> cases = {
        {"no bus configured",
         [] {
             qunsetenv("DBUS_SESSION_BUS_ADDRESS");
             qputenv("XDG_RUNTIME_DIR", "/nonexistent-runtime-dir");
             return std::make_unique<TScreenSaverInhibitor>();
         }},
        {"address leads nowhere",
         [] {
             qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus-socket");
             return std::make_unique<TScreenSaverInhibitor>();
         }},
    };
    if (haveBus)
        cases.push_back({"bus without the service", [&] {
                             return std::make_unique<TScreenSaverInhibitor>(*emptyBus.bus, QStringLiteral("Slide show"));
                         }});

    const QByteArray savedAddress = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOutputCapture capture;
        {
            auto inhibitor = c.make();
            inhibitor->Inhibit();
            EXPECT_TRUE(inhibitor->Wanted());
            EXPECT_TRUE(WaitFor([&] { return !inhibitor->Pending(); }));
            EXPECT_FALSE(inhibitor->Held());
            inhibitor->Release();
            inhibitor->Inhibit(); // destroyed while wanted
        }
        EXPECT_EQ(capture.Text().toStdString(), "");
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", savedAddress);
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

// Held once while the show runs (a second Inhibit asks nothing more), released when it
// stops, asked again when it restarts, and released when the program ends.
TEST(ScreenSaverInhibitor, HeldWhileWantedAndReleasedOnStopAndAtTheEnd)
{
    TPrivateBus bus;
    if (!bus.Start() || !bus.StartFake())
        GTEST_SKIP() << "dbus-daemon is not available";

    auto inhibitor = std::make_unique<TScreenSaverInhibitor>(*bus.bus, QStringLiteral("Slide show"));
    inhibitor->Inhibit();
    inhibitor->Inhibit();
    ASSERT_TRUE(WaitFor([&] { return inhibitor->Held(); }));
    EXPECT_EQ(bus.Active(), 1u);

    inhibitor->Release();
    EXPECT_FALSE(inhibitor->Held());
    inhibitor->Release();
    EXPECT_TRUE(WaitFor([&] { return bus.Active() == 0; }));

    inhibitor->SetInhibited(true);
    ASSERT_TRUE(WaitFor([&] { return inhibitor->Held(); }));
    EXPECT_EQ(bus.Active(), 1u);

    inhibitor.reset(); // the end of the program: released before the destructor returns
    EXPECT_EQ(bus.Active(), 0u);

    const QStringList calls = bus.Calls();
    EXPECT_EQ(CountStarting(calls, "Inhibit Quillane Slide show"), 2) << calls.join('|').toStdString();
    EXPECT_EQ(CountStarting(calls, "UnInhibit"), 2) << calls.join('|').toStdString();
    EXPECT_EQ(CountStarting(calls, "unknown cookie"), 0) << calls.join('|').toStdString();
}

// The service answers slowly: a stop (or the end of the program) that comes before the
// answer must still hand the cookie back, and a stop and restart before the answer must
// leave exactly one inhibition held.
TEST(ScreenSaverInhibitor, ReleaseBeforeTheServiceAnsweredIsNotLost)
{
    TPrivateBus bus;
    if (!bus.Start() || !bus.StartFake({QStringLiteral("--delay"), QStringLiteral("300")}))
        GTEST_SKIP() << "dbus-daemon is not available";

    {
        TScreenSaverInhibitor inhibitor(*bus.bus, QStringLiteral("Slide show"));
        inhibitor.Inhibit();
        inhibitor.Release();
        ASSERT_TRUE(WaitFor([&] { return !inhibitor.Pending(); }));
        EXPECT_FALSE(inhibitor.Held());
        EXPECT_TRUE(WaitFor([&] { return bus.Active() == 0; }));

        inhibitor.Inhibit();
        inhibitor.Release();
        inhibitor.Inhibit();
        ASSERT_TRUE(WaitFor([&] { return !inhibitor.Pending(); }));
        EXPECT_TRUE(inhibitor.Held());
        EXPECT_EQ(bus.Active(), 1u);
    }
    EXPECT_EQ(bus.Active(), 0u);

    {
        TScreenSaverInhibitor inhibitor(*bus.bus, QStringLiteral("Slide show"));
        inhibitor.Inhibit();
    } // ends while the answer is still on its way
    EXPECT_EQ(bus.Active(), 0u);
    EXPECT_EQ(CountStarting(bus.Calls(), "unknown cookie"), 0);
}

QUILLANE_QT_TEST_MAIN

// Asks for the session bus, as Qt's accessibility bridge does at the first show, and
// ends the process: status 1 when dbus-launch ran (it leaves `mark`), 0 when not.
[[noreturn]] void AskForTheBusAndTell(const QString& mark)
{
    const QString name = QStringLiteral("probe");
    QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    QDBusConnection::disconnectFromBus(name);
    std::_Exit(QFile::exists(mark) ? 1 : 0);
}

// Without a session bus libdbus runs dbus-launch to start one the first time anything
// asks for the bus (Qt's accessibility bridge does, at the window's first show): a child
// forked from the player, and a bus daemon left behind. The player says there is none;
// a session that has a bus keeps it. libdbus reads the address once per process, so
// each ask runs in a fresh one.
TEST(SessionBusDeathTest, WithoutOneNoneIsLaunched)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    QTemporaryDir dir;
    // A dbus-launch of our own, found first on PATH, that leaves a mark when it runs.
    const QString mark = dir.path() + "/launched";
    {
        QFile script(dir.path() + "/dbus-launch");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(("#!/bin/sh\ntouch '" + mark + "'\nexit 1\n").toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString runtime = dir.path() + "/runtime";
    ASSERT_TRUE(QDir().mkpath(runtime));
    const char* const names[] = {"PATH", "DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "DISPLAY"};
    std::vector<std::optional<QByteArray>> saved;
    for (const char* name : names)
        saved.push_back(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv("PATH", dir.path().toUtf8() + ":" + saved[0].value_or("/usr/bin:/bin"));
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    // libdbus launches a bus only for an X display; the fake needs none to be there.
    qputenv("DISPLAY", ":97");

    // The fault this guards against, shown with the fake: asked plainly, libdbus runs it.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EXIT(AskForTheBusAndTell(mark), ::testing::ExitedWithCode(1), "");

    struct Case {
        const char* name;
        const char* address; // nullptr: not set
        bool userSocket;     // $XDG_RUNTIME_DIR/bus exists
        const char* addressAfter;
        bool haveBus;
    };
    const Case cases[] = {
        {"no bus at all", nullptr, false, "disabled:", false},
        {"the user's bus socket", nullptr, true, nullptr, true},
        {"a configured address", "unix:path=/nonexistent/bus", false, "unix:path=/nonexistent/bus", true},
        {"said before that there is none", "disabled:", false, "disabled:", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.address)
            qputenv("DBUS_SESSION_BUS_ADDRESS", c.address);
        else
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        QFile socket(runtime + "/bus");
        if (c.userSocket) {
            ASSERT_TRUE(socket.open(QIODevice::WriteOnly));
        }
        KeepFromLaunchingSessionBus();
        if (c.addressAfter)
            EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS").toStdString(), c.addressAfter);
        else
            EXPECT_FALSE(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"));
        EXPECT_EQ(HaveSessionBus(), c.haveBus);
        if (!c.haveBus) {
            EXPECT_EXIT(AskForTheBusAndTell(mark), ::testing::ExitedWithCode(0), "");
        }
        socket.remove();
    }

    for (size_t i = 0; i < saved.size(); ++i) {
        if (saved[i])
            qputenv(names[i], *saved[i]);
        else
            qunsetenv(names[i]);
    }
}
