// The port objects on a bus of the test's own: their name, methods, properties and errors as
// another program sees them; and a port found by the device it leads to.

#include "CodePageUnit.h"
#include "PortBusUnit.h"
#include "PortRemoteUnit.h"
#include "PrivateBus.h"
#include "PtyDevice.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

namespace {

TEST(SamePortDeviceTest, APortIsFoundByTheDeviceItLeadsTo) {
    TPtyDevice Device;
    TPtyDevice Other;
    // The process id keeps runs going at the same time from sharing a link. One left behind under
    // that name is removed first, because create_symlink throws when the path exists.
    const std::string Link =
        (std::filesystem::temp_directory_path() / ("velmora-link-" + std::to_string(getpid())))
            .string();
    std::filesystem::remove(Link);
    std::filesystem::create_symlink(Device.SlavePath(), Link);
    const QString Pty = QString::fromStdString(Device.SlavePath());
    const QString ByLink = QString::fromStdString(Link);
    struct TCase {
        QString Name, Path;
        bool Same;
    };
    // The link is tried on either side, so both arguments have to be resolved before they are
    // compared. The second pseudo-terminal shows that being a real device is not enough to match.
    // An empty name, a missing path and a host:port name give false without throwing.
    const TCase Cases[] = {
        {Pty, Pty, true},
        {ByLink, Pty, true},
        {Pty, ByLink, true},
        {Pty, QString::fromStdString(Other.SlavePath()), false},
        {QString(), Pty, false},
        {Pty, QStringLiteral("/nonexistent/port"), false},
        {QStringLiteral("localhost:2000"), Pty, false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(SamePortDevice(Case.Name, Case.Path), Case.Same)
            << Case.Name.toStdString() << " / " << Case.Path.toStdString();
    std::filesystem::remove(Link);
}

// A control that writes down what it was asked.
struct TRecordedControl {
    QStringList Calls;
    QString State = QStringLiteral("open");
    // The callbacks keep a pointer to this object, so it has to outlive whatever holds the
    // control. The tests declare it before their TPortBus, which is therefore destroyed first.
    TPortControl Control() {
        TPortControl Result;
        Result.Release = [this] {
            Calls << QStringLiteral("Release");
            State = QStringLiteral("released");
        };
        // Records nothing, so Calls holds only Release and Send. The text is thrown as GBK, while
        // the caller expects it as Unicode in the error message.
        Result.Reopen = [] { throw Exception(Utf8ToGbk("COM9打开串口出错")); };
        Result.Send = [this](const TBytes& Bytes) {
            Calls << QStringLiteral("Send ") +
                         QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(Bytes.data()),
                                                        static_cast<qsizetype>(Bytes.size()))
                                                 .toHex());
        };
        Result.Name = [] { return QStringLiteral("/dev/ttyUSB0"); };
        Result.State = [this] { return State; };
        return Result;
    }
};

// Calls from another connection, answered while the event loop runs.
QDBusMessage Await(const QDBusPendingCall& Call) {
    // The service answers on this same thread, so blocking on the call would keep the reply from
    // being made. After 5 seconds without one, reply() gives an invalid message, which matches
    // neither type the tests expect.
    PumpUntil([&] { return Call.isFinished(); }, 5s);
    return Call.reply();
}

// GoogleTest builds a new fixture for each test, and a new bus with it, so a service name claimed
// in one test is free in the next.
class PortBusTest : public testing::Test {
protected:
    void SetUp() override {
        if (Bus.Address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
    }
    QDBusConnection Connect(const QString& Name) {
        // Qt hands back the existing connection when a name is reused, so playing two programs
        // takes two different names.
        return QDBusConnection::connectToBus(Bus.Address(), Name);
    }
    TPrivateBus Bus;
};

TEST_F(PortBusTest, AnotherProgramReleasesSendsAndReadsTheState) {
    TRecordedControl Window;
    TPortBus Published(Connect(QStringLiteral("server")), Window.Control());
    ASSERT_TRUE(Published.Published()) << Published.Error().toStdString();
    EXPECT_EQ(Published.ServiceName(), QStringLiteral("org.velmora.Velmora"));

    const QDBusConnection Client = Connect(QStringLiteral("client"));
    const QString Service = QStringLiteral("org.velmora.Velmora");
    const QString Path = QStringLiteral("/Port1");
    const QString Interface = QStringLiteral("org.velmora.Port");
    // The standard Properties interface answers Get with the value wrapped in a variant, hence the
    // QDBusVariant step. A reply without arguments ends as an empty string and fails the
    // comparison.
    auto Get = [&](const char* Property) {
        QDBusMessage Message = QDBusMessage::createMethodCall(
            Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"),
            QStringLiteral("Get"));
        Message << Interface << QString::fromLatin1(Property);
        const QDBusMessage Reply = Await(Client.asyncCall(Message));
        return Reply.arguments().value(0).value<QDBusVariant>().variant().toString();
    };
    EXPECT_EQ(Get("Name"), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(Get("State"), QStringLiteral("open"));

    auto Call = [&](const QString& Method, const QVariantList& Arguments = {}) {
        QDBusMessage Message = QDBusMessage::createMethodCall(Service, Path, Interface, Method);
        Message.setArguments(Arguments);
        return Await(Client.asyncCall(Message));
    };
    EXPECT_EQ(Call(QStringLiteral("Release")).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(Get("State"), QStringLiteral("released"));
    // The length 3 is needed: without it the array would end at the zero byte and only 01 would be
    // sent.
    EXPECT_EQ(Call(QStringLiteral("Send"), {QByteArray("\x01\x00\xff", 3)}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(Window.Calls, (QStringList{"Release", "Send 0100ff"}));

    // A failure is the call's error, with the window's message.
    const QDBusMessage Failed = Call(QStringLiteral("Reopen"));
    EXPECT_EQ(Failed.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(Failed.errorName(), QStringLiteral("org.velmora.Port.Error"));
    EXPECT_EQ(Failed.errorMessage(), QStringLiteral("COM9打开串口出错"));
    // A call of the wrong shape is refused by the bus layer, and nothing runs.
    EXPECT_EQ(Call(QStringLiteral("Send"), {QStringLiteral("text")}).type(),
              QDBusMessage::ErrorMessage);
    EXPECT_EQ(Window.Calls.size(), 2);
}

TEST_F(PortBusTest, ASecondCopyTakesANameOfItsOwnAndBothAreFound) {
    TRecordedControl First, Second;
    TPortBus One(Connect(QStringLiteral("one")), First.Control());
    TPortBus Two(Connect(QStringLiteral("two")), Second.Control());
    ASSERT_TRUE(One.Published());
    ASSERT_TRUE(Two.Published());
    // The first copy owns the plain name, so the second adds its process id: with id 4242 it is
    // org.velmora.Velmora.Pid4242.
    EXPECT_EQ(Two.ServiceName(), QStringLiteral("org.velmora.Velmora.Pid%1").arg(getpid()));
}

TEST_F(PortBusTest, NoProgramHoldingThePortIsAFailureWithALine) {
    TPtyDevice Device;
    const QString Pty = QString::fromStdString(Device.SlavePath());
    struct TCase {
        QDBusConnection Bus;
        QString Port;
        const char* MessageHas;
    };
    // One thing is wrong in each row: the device exists but nobody on the bus holds it, the path
    // is missing, or the connection was never made.
    const TCase Cases[] = {
        {Connect(QStringLiteral("empty")), Pty, "no running program holds"},
        {Connect(QStringLiteral("empty")), QStringLiteral("/nonexistent/tty"), "no such port"},
        {QDBusConnection(QStringLiteral("never-connected")), Pty, "no session bus"},
    };
    for (const TCase& Case : Cases) {
        const TPortCommandResult Result =
            RunPortCommand(Case.Bus, TPortCommand::Release, Case.Port);
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_TRUE(Result.Message.contains(QString::fromLatin1(Case.MessageHas)))
            << Result.Message.toStdString();
    }
}

} // namespace
