// Control from outside, as a flashing script uses it: velmora --release PORT lets another
// program lock the port, nothing takes it back meanwhile, and velmora --reopen PORT restores it.
// The window is published on a bus of the test's own; the program runs as the script runs it.

#include "WindowFixture.h"

#include "ChildProgram.h"
#include "CommUnit.h"
#include "CommandLineUnit.h"
#include "ErrorBoxUnit.h"
#include "MainUnit.h"
#include "MeterUnit.h"
#include "PrivateBus.h"
#include "PtyDevice.h"

#include <QDBusConnection>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>

#ifndef VELMORA_PROGRAM_PATH
#error "VELMORA_PROGRAM_PATH must name the program"
#endif

namespace {

struct TRun {
    int ExitCode = -1;
    QString Errors;
};

class Remote : public TWindowTest {
protected:
    void SetUp() override {
        TWindowTest::SetUp();
        if (Bus.Address().isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        if (QStandardPaths::findExecutable(QStringLiteral("flock")).isEmpty())
            GTEST_SKIP() << "no flock";
    }

    // A program run while the window's event loop goes on (the window answers it meanwhile),
    // on the test's bus.
    TRun Run(const std::vector<std::string>& Argv) {
        TRun Result;
        std::string Errors;
        Result.ExitCode =
            RunProgram(Argv, 20s, {"DBUS_SESSION_BUS_ADDRESS=" + Bus.Address().toStdString()},
                       nullptr, &Errors);
        Result.Errors = QString::fromStdString(Errors);
        return Result;
    }
    TRun Velmora(const QStringList& Arguments) {
        std::vector<std::string> Argv = {VELMORA_PROGRAM_PATH};
        for (const QString& Each : Arguments)
            Argv.push_back(Each.toStdString());
        return Run(Argv);
    }
    // Another program takes the port's lock, as one that opens it exclusively does: 0 when it
    // could, 1 when the port is held.
    int LockFromOutside(const std::string& Port) {
        return Run({"flock", "-n", Port, "true"}).ExitCode;
    }
    void Publish() {
        Window->PublishOnBus(
            QDBusConnection::connectToBus(Bus.Address(), QStringLiteral("window")));
    }
    TComm& Port() { return *Window->Meter->Comm(); }

    TPrivateBus Bus;
};

TEST_F(Remote, ReleaseLetsAnotherProgramLockThePortAndReopenTakesItBack) {
    TPlugDevice Device(Path("ttyUSB-link"));
    WriteConfig(Device.LinkPath());
    StartWindow();
    Publish();
    ASSERT_EQ(Window->PortStateName(), "open");
    EXPECT_EQ(LockFromOutside(Device.SlavePath()), 1);

    // By the node's own name: the window has the port by its link.
    const TRun Released =
        Velmora({QStringLiteral("--release"), QString::fromStdString(Device.SlavePath())});
    EXPECT_EQ(Released.ExitCode, 0) << Released.Errors.toStdString();
    EXPECT_EQ(Window->PortStateName(), "released");
    EXPECT_EQ(Panel(0), Device.LinkPath() + "串口已释放");
    EXPECT_EQ(Port().PortHandle(), 0);
    EXPECT_EQ(LockFromOutside(Device.SlavePath()), 0);

    // Nothing takes it back meanwhile: neither a send nor the auto-send.
    Window->mmoSend->setPlainText(QStringLiteral("41 54"));
    RunGuarded([&] { Window->btnSendClick(Window->btnSend); });
    EXPECT_FALSE(Window->SendBytes(TBytes{'x'}));
    EXPECT_EQ(Port().PortHandle(), 0);
    EXPECT_EQ(Device.ReceiveWithin(50ms), "");

    const TRun Reopened =
        Velmora({QStringLiteral("--reopen"), QString::fromStdString(Device.LinkPath())});
    EXPECT_EQ(Reopened.ExitCode, 0) << Reopened.Errors.toStdString();
    EXPECT_EQ(Window->PortStateName(), "open");
    EXPECT_EQ(Panel(0), Device.LinkPath() + "串口已打开");
    EXPECT_EQ(LockFromOutside(Device.SlavePath()), 1);
    EXPECT_TRUE(Window->SendBytes(TBytes{'o', 'k'}));
    EXPECT_EQ(Device.Receive(2), "ok");
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
}

TEST_F(Remote, APortNoProgramHoldsFailsWithALine) {
    TPtyDevice Device;
    TPtyDevice Other;
    WriteConfig(Device.SlavePath());
    StartWindow();
    Publish();
    for (const QString& Option : {QStringLiteral("--release"), QStringLiteral("--reopen")}) {
        const TRun Result = Velmora({Option, QString::fromStdString(Other.SlavePath())});
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_EQ(Result.Errors, QStringLiteral("velmora: no running program holds %1\n")
                                     .arg(QString::fromStdString(Other.SlavePath())));
    }
    EXPECT_EQ(Window->PortStateName(), "open");
}

TEST_F(Remote, AReleasedPortIsNotTakenBackWhenItsDeviceReturns) {
    TPlugDevice Device(Path("ttyUSB-link"));
    WriteConfig(Device.LinkPath());
    StartWindow();
    Device.Unplug();
    ASSERT_TRUE(PumpUntil([&] { return Window->PortStateName() == "waiting"; }));
    Window->ReleasePort();
    EXPECT_EQ(Window->PortStateName(), "released");
    Device.Plug();
    PumpFor(1100ms); // two looks of the wait, had it gone on
    EXPECT_EQ(Window->PortStateName(), "released");
    EXPECT_EQ(Port().PortHandle(), 0);
    // A click on "打开" takes it back as well as Reopen does.
    RunGuarded([&] { Window->btnOpenClick(Window->btnOpen); });
    EXPECT_EQ(Window->PortStateName(), "open");
}

TEST(RemoteCommandLine, ReleaseOrReopenTakesOnePort) {
    struct TCase {
        QStringList Arguments;
        TCommandLineAction Action;
        QString Port;
        bool Reopen;
        const char* TextStart;
    };
    const TCase Cases[] = {
        {{"--release", "/dev/ttyUSB0"}, TCommandLineAction::ControlPort, "/dev/ttyUSB0", false, ""},
        {{"--reopen=/dev/pts/3"}, TCommandLineAction::ControlPort, "/dev/pts/3", true, ""},
        {{"--config", "/tmp/x.ini", "--reopen", "COM1"},
         TCommandLineAction::ControlPort,
         "COM1",
         true,
         ""},
        {{"--release", "a", "--reopen", "a"},
         TCommandLineAction::Fail,
         "",
         false,
         "velmora: --release and --reopen cannot go together."},
        {{"--release", ""},
         TCommandLineAction::Fail,
         "",
         false,
         "velmora: --release needs a port."},
        {{"--reopen"}, TCommandLineAction::Fail, "", false, "velmora: Missing value after"},
    };
    for (const TCase& Case : Cases) {
        const TCommandLine Line = ParseCommandLine(QStringList{"velmora"} + Case.Arguments);
        SCOPED_TRACE(Case.Arguments.join(' ').toStdString());
        EXPECT_EQ(Line.Action, Case.Action);
        const QString Start = QString::fromUtf8(Case.TextStart);
        EXPECT_EQ(Line.Text.left(Start.size()), Start) << Line.Text.toStdString();
        if (Case.Action == TCommandLineAction::ControlPort) {
            EXPECT_EQ(Line.ControlPort, Case.Port);
            EXPECT_EQ(Line.Reopen, Case.Reopen);
        }
    }
}

} // namespace
