// The built velmora-device, run as a user runs it, with the project's serial component on the
// port it prints; and both programs' command lines as processes.

#include "ChildProcess.h"
#include "CodePageUnit.h"
#include "CommUnit.h"
#include "ConvertUnit.h"
#include "DeviceSignalsUnit.h"
#include "PixelPlotUnit.h"
#include "PtyDevice.h"
#include "SysMethodUnit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

const std::string DevicePath = VELMORA_DEVICE_PATH;
const std::string ProgramPath = VELMORA_PROGRAM_PATH;

TBytes Bytes(const std::string& Hex) {
    return HexToBytes(Hex);
}

std::string Hex(const TBytes& Data) {
    return BytesToHex(Data, true);
}

// Appends the CRC as a Modbus frame carries it: low byte first.
void AppendCrc(TBytes& Frame) {
    const TBytes Crc = TSysMethod::CalcCRC16(Frame, 0, static_cast<int32_t>(Frame.size()) - 1);
    Frame.push_back(Crc[1]);
    Frame.push_back(Crc[0]);
}

// The device learns of a close through a notice it takes a moment later: a program that opens
// the port within that moment may still find what was meant for the one before. The next
// program in these tests comes later, as one started by a person would.
void WaitAsTheNextProgramWould() {
    std::this_thread::sleep_for(200ms);
}

// The port as a plain program opens it (cat, a script, a Modbus master): no purge, no settings.
class TPlainPort {
public:
    explicit TPlainPort(const std::string& Path)
        : FFd(open(Path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC)) {}
    ~TPlainPort() { Close(); }
    TPlainPort(const TPlainPort&) = delete;
    TPlainPort& operator=(const TPlainPort&) = delete;

    bool IsOpen() const { return FFd >= 0; }
    int Fd() const { return FFd; }
    void Close() {
        if (FFd >= 0)
            close(FFd);
        FFd = -1;
    }
    bool Write(const TBytes& Data) const {
        return write(FFd, Data.data(), Data.size()) == static_cast<ssize_t>(Data.size());
    }
    // True when something has come, which stays unread.
    bool WaitReadable(std::chrono::milliseconds Limit = 5s) const {
        pollfd Ready{FFd, POLLIN, 0};
        return poll(&Ready, 1, static_cast<int>(Limit.count())) > 0;
    }
    // Everything that comes until Count bytes are there (Limit bounds a failing test), and then
    // whatever else comes within Quiet.
    TBytes Read(size_t Count, std::chrono::milliseconds Quiet = 300ms,
                std::chrono::milliseconds Limit = 20s) const {
        TBytes Data;
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        for (;;) {
            const auto Now = std::chrono::steady_clock::now();
            if (Data.size() < Count && Now >= Deadline)
                return Data;
            const auto Wait =
                Data.size() < Count
                    ? std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - Now)
                    : Quiet;
            pollfd Ready{FFd, POLLIN, 0};
            if (poll(&Ready, 1, static_cast<int>(Wait.count())) <= 0) {
                if (Data.size() >= Count)
                    return Data;
                continue;
            }
            uint8_t Buffer[4096];
            const ssize_t Got = read(FFd, Buffer, sizeof Buffer);
            if (Got > 0)
                Data.insert(Data.end(), Buffer, Buffer + Got);
        }
    }

private:
    int FFd;
};

// A device started with some options and the serial component on the port it printed.
class TDeviceTest : public testing::Test {
protected:
    void TearDown() override {
        Comm.ClosePort();
        if (Device) {
            Device->Signal(SIGTERM);
            EXPECT_EQ(Device->WaitForExit(), 0) << Device->AllErrors();
        }
    }

    // Starts the device; the test fails at once when no port path comes.
    void StartDevice(const std::vector<std::string>& Arguments) {
        Device = std::make_unique<TChildProcess>(DevicePath, Arguments);
        ASSERT_TRUE(Device->Started());
        const std::optional<std::string> Line = Device->ReadLine();
        ASSERT_TRUE(Line) << "no port path printed";
        PortPath = *Line;
        ASSERT_EQ(PortPath.rfind("/dev/pts/", 0), 0u) << PortPath;
    }

    void OpenPort(uint32_t BaudRate = 9600) {
        Comm.SetCommName(PortPath);
        Comm.SetBaudRate(BaudRate);
        // Binary data: 0x11 and 0x13 are bytes, not flow control (as the port manager sets it).
        Comm.SetOutx_XonXoffFlow(false);
        Comm.SetInx_XonXoffFlow(false);
        Comm.SetReadIntervalTimeout(15); // as the window sets it
        Comm.OnReceiveData = [this](TComm*, const uint8_t* Data, uint16_t Length) {
            Received.insert(Received.end(), Data, Data + Length);
        };
        Comm.OpenPort();
    }

    void Send(const TBytes& Data) {
        ASSERT_TRUE(Comm.SendBytes(Data.data(), static_cast<uint16_t>(Data.size())));
    }

    // Waits until Count bytes have come (the limit only bounds a failing test) and takes them.
    TBytes Take(size_t Count, std::chrono::milliseconds Limit = 20s) {
        PumpUntil([&] { return Received.size() >= Count; }, Limit);
        const size_t Taken = std::min(Count, Received.size());
        TBytes Head(Received.begin(), Received.begin() + static_cast<ptrdiff_t>(Taken));
        Received.erase(Received.begin(), Received.begin() + static_cast<ptrdiff_t>(Taken));
        return Head;
    }

    std::unique_ptr<TChildProcess> Device;
    std::string PortPath;
    TComm Comm; // closed before the device goes
    TBytes Received;
};

TEST_F(TDeviceTest, EchoSendsBackEveryByteUnchanged) {
    StartDevice({"--mode", "echo"});
    OpenPort(115200);
    TBytes Sent;
    for (int Index = 0; Index < 5000; ++Index)
        Sent.push_back(static_cast<uint8_t>(Index * 7 + Index / 256)); // every value, CR, LF, ^C...
    Send(Sent);
    EXPECT_EQ(Take(Sent.size()), Sent);
}

TEST_F(TDeviceTest, EchoGoesOnAcrossClosingAndOpeningThePort) {
    StartDevice({}); // echo is the default
    OpenPort();
    Send(Bytes("41 42 43"));
    EXPECT_EQ(Hex(Take(3)), "41 42 43 ");
    Comm.ClosePort();
    Comm.OpenPort();
    Send(Bytes("44 45"));
    EXPECT_EQ(Hex(Take(2)), "44 45 ");
}

// A reader that reads only when it cannot write: the device holds its echo back instead of
// dropping it, and stops reading meanwhile, so every byte comes back in order.
TEST_F(TDeviceTest, EchoLosesNothingWhenTheReaderFallsBehind) {
    StartDevice({});
    const int Port = open(PortPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(Port, 0);
    termios Raw{};
    tcgetattr(Port, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Port, TCSANOW, &Raw);
    TBytes Sent(300000);
    for (size_t Index = 0; Index < Sent.size(); ++Index)
        Sent[Index] = static_cast<uint8_t>(Index % 251);
    TBytes Back;
    size_t Written = 0;
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    while (Back.size() < Sent.size() && std::chrono::steady_clock::now() < Deadline) {
        if (Written < Sent.size()) {
            const ssize_t Count = write(Port, Sent.data() + Written, Sent.size() - Written);
            if (Count > 0) {
                Written += static_cast<size_t>(Count);
                continue;
            }
        }
        pollfd Ready{Port, POLLIN, 0};
        if (poll(&Ready, 1, 1000) > 0) {
            uint8_t Buffer[4096];
            const ssize_t Count = read(Port, Buffer, sizeof Buffer);
            if (Count > 0)
                Back.insert(Back.end(), Buffer, Buffer + Count);
        }
    }
    close(Port);
    ASSERT_EQ(Back.size(), Sent.size());
    EXPECT_TRUE(Back == Sent) << "the echo differs from what was sent";
}

class TModbusTest : public TDeviceTest {
protected:
    void SetUp() override {
        StartDevice({"--mode", "modbus"});
        OpenPort(9600);
    }

    TBytes Exchange(const std::string& Request, size_t AnswerLength) {
        Send(Bytes(Request));
        return Take(AnswerLength);
    }

    // A frame that gets no answer: after it has had time to end, a read of register 0 must get
    // its own answer and nothing else at all arrives. The device answers in order, so an answer
    // to the frame would come before it.
    void ExpectNoAnswer(const TBytes& Frame) {
        Received.clear();
        Send(Frame);
        PumpFor(300ms); // far more than 3.5 characters at 9600 baud: the frame has ended
        EXPECT_EQ(Hex(Received), "") << "an answer to the frame " << Hex(Frame);
        Send(Bytes("01 03 00 00 00 01 84 0A"));
        PumpUntil([&] { return Received.size() >= 7; }, 20s);
        PumpFor(300ms); // anything more that was coming has come
        EXPECT_EQ(Hex(Received), "01 03 02 00 00 B8 44 ")
            << "something answered the frame " << Hex(Frame);
    }
};

bool CrcChecks(const TBytes& Frame) {
    return TSysMethod::CalcCRC16(Frame, 0, static_cast<int32_t>(Frame.size()) - 1) == TBytes{0, 0};
}

TEST_F(TModbusTest, ReadOfRegisterZeroGetsItsValueWithACheckingCrc) {
    const TBytes Answer = Exchange("01 03 00 00 00 01 84 0A", 7);
    EXPECT_EQ(Hex(Answer), "01 03 02 00 00 B8 44 ");
    EXPECT_TRUE(CrcChecks(Answer));
}

TEST_F(TModbusTest, WrittenValueReadsBack) {
    TBytes Write = Bytes("01 06 00 05 12 34");
    AppendCrc(Write);
    const TBytes Echo = Exchange(Hex(Write), 8);
    EXPECT_EQ(Echo, Write);
    TBytes Read = Bytes("01 03 00 04 00 02");
    AppendCrc(Read);
    const TBytes Answer = Exchange(Hex(Read), 9);
    EXPECT_EQ(Hex(TBytes(Answer.begin(), Answer.begin() + 7)), "01 03 04 00 00 12 34 ");
    EXPECT_TRUE(CrcChecks(Answer));
}

TEST_F(TModbusTest, ExceptionAnswers) {
    struct TCase {
        const char* What;
        std::string Request;
        std::string Answer;
    } Cases[] = {
        {"unknown function 04: exception 01", "01 04 00 00 00 01", "01 84 01 "},
        {"register 16: exception 02", "01 03 00 10 00 01", "01 83 02 "},
        {"write of register 200: exception 02", "01 06 00 C8 00 01", "01 86 02 "},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        TBytes Request = Bytes(Case.Request);
        AppendCrc(Request);
        const TBytes Answer = Exchange(Hex(Request), 5);
        EXPECT_EQ(Hex(TBytes(Answer.begin(), Answer.begin() + 3)), Case.Answer);
        EXPECT_TRUE(CrcChecks(Answer));
        PumpFor(50ms); // a gap between requests, as a master keeps
    }
}

TEST_F(TModbusTest, FramesThatGetNoAnswer) {
    struct TCase {
        const char* What;
        TBytes Frame;
    } Cases[] = {
        {"bad CRC", Bytes("01 03 00 00 00 01 84 0B")},
        {"another address", Bytes("02 03 00 00 00 01")},
        {"an exception answer of another slave", Bytes("01 83 02")},
        {"function code 80 hex", Bytes("01 80 00 00 00 01")},
    };
    for (size_t Index = 1; Index < std::size(Cases); ++Index)
        AppendCrc(Cases[Index].Frame);
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        ExpectNoAnswer(Case.Frame);
    }
}

// As a Modbus master writes several registers (mbpoll ... -r 4 11 22 33).
TEST_F(TModbusTest, RegistersWrittenTogetherReadBack) {
    TBytes Write = Bytes("01 10 00 03 00 03 06 00 0B 00 16 00 21");
    AppendCrc(Write);
    TBytes Answer = Bytes("01 10 00 03 00 03");
    AppendCrc(Answer);
    EXPECT_EQ(Hex(Exchange(Hex(Write), 8)), Hex(Answer));
    TBytes Read = Bytes("01 03 00 02 00 05");
    AppendCrc(Read);
    const TBytes Values = Exchange(Hex(Read), 15);
    EXPECT_EQ(Hex(TBytes(Values.begin(), Values.begin() + 13)),
              "01 03 0A 00 00 00 0B 00 16 00 21 00 00 ");
    EXPECT_TRUE(CrcChecks(Values));
}

// The frame's end follows the rate the program set on the port, read back from the device's side:
// at 60 baud (set with BOTHER) 3.5 characters take 583 ms, so a pause of 100 ms inside a frame
// does not end it; at 115200 baud the same pause cuts it into two frames that fail their CRC.
TEST_F(TModbusTest, SilenceThatEndsAFrameFollowsTheLineRate) {
    const auto SendInTwoPartsAt = [&](uint32_t BaudRate) {
        Comm.SetBaudRate(BaudRate); // applied to the open port at once
        Send(Bytes("01 03 00"));
        PumpFor(100ms);
        Send(Bytes("00 00 01 84 0A"));
    };
    SendInTwoPartsAt(60);
    EXPECT_EQ(Hex(Take(7)), "01 03 02 00 00 B8 44 ");

    SendInTwoPartsAt(115200);
    PumpFor(300ms);
    Send(Bytes("01 03 00 00 00 01 84 0A"));
    EXPECT_EQ(Hex(Take(7)), "01 03 02 00 00 B8 44 ") << "the split frame was answered";
}

TEST_F(TDeviceTest, StreamSendsNumberedLinesWithChineseInCodePage936) {
    StartDevice({"--mode", "stream", "--interval", "20"});
    OpenPort();
    PumpUntil([&] { return std::count(Received.begin(), Received.end(), '\n') >= 4; });
    const std::string Text(Received.begin(), Received.end());
    long long LastCounter = -1;
    double LastTime = -1;
    size_t Start = 0;
    int Lines = 0;
    for (size_t End; (End = Text.find("\r\n", Start)) != std::string::npos; Start = End + 2) {
        const std::string Line = Text.substr(Start, End - Start);
        SCOPED_TRACE(Line);
        long long Counter = 0;
        double Time = 0;
        int Used = 0;
        ASSERT_EQ(std::sscanf(Line.c_str(), "%lld %lf %n", &Counter, &Time, &Used), 2);
        EXPECT_EQ(Line.substr(static_cast<size_t>(Used)), "\xD0\xE9\xC4\xE2\xC9\xE8\xB1\xB8");
        EXPECT_EQ(GbkToUtf8(Line.substr(static_cast<size_t>(Used))), "虚拟设备");
        if (LastCounter >= 0) {
            EXPECT_EQ(Counter, LastCounter + 1);
            EXPECT_GE(Time, LastTime);
        }
        LastCounter = Counter;
        LastTime = Time;
        ++Lines;
    }
    EXPECT_GE(Lines, 4);
}

// What the device had sent or queued for a program that closed the port without reading it
// never reaches the next program: it gets the answer to its own question and nothing before.
TEST_F(TDeviceTest, NothingMeantForAProgramThatClosedReachesTheNextOne) {
    TBytes WriteRegister = Bytes("01 06 00 00 12 34");
    AppendCrc(WriteRegister);
    struct TCase {
        const char* What;
        std::vector<std::string> Arguments;
        TBytes Question;
        TBytes NextQuestion;
        TBytes NextAnswer;
    } Cases[] = {
        {"echo", {"--mode", "echo"}, Bytes("41 42 43"), Bytes("44"), Bytes("44")},
        {"modbus",
         {"--mode", "modbus"},
         Bytes("01 03 00 00 00 01 84 0A"),
         WriteRegister,
         WriteRegister},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        StartDevice(Case.Arguments);
        {
            TPlainPort Port(PortPath);
            ASSERT_TRUE(Port.IsOpen());
            ASSERT_TRUE(Port.Write(Case.Question));
            ASSERT_TRUE(Port.WaitReadable()) << "no answer to the first question";
        } // closed without reading the answer
        WaitAsTheNextProgramWould();
        TPlainPort Port(PortPath);
        ASSERT_TRUE(Port.IsOpen());
        ASSERT_TRUE(Port.Write(Case.NextQuestion));
        EXPECT_EQ(Hex(Port.Read(Case.NextAnswer.size())), Hex(Case.NextAnswer));
        Port.Close();
        Device->Signal(SIGTERM);
        EXPECT_EQ(Device->WaitForExit(), 0) << Device->AllErrors();
        Device.reset();
    }
}

// A program that took the port for itself (TIOCEXCL, as the serial component does) and was
// killed leaves no exclusive flag behind: the device keeps the port open, so the tty never has
// a last close that would clear it, and an ordinary user's next open would fail with "Device or
// resource busy" (root passes it, so the flag itself is looked at here).
TEST_F(TDeviceTest, TheLastProgramsCloseClearsTheExclusiveFlag) {
    StartDevice({});
    {
        TPlainPort Port(PortPath);
        ASSERT_TRUE(Port.IsOpen());
        ASSERT_EQ(ioctl(Port.Fd(), TIOCEXCL), 0);
        int Exclusive = 0;
        ASSERT_EQ(ioctl(Port.Fd(), TIOCGEXCL, &Exclusive), 0);
        ASSERT_EQ(Exclusive, 1);
    } // closed as a killed program's descriptors are
    TPlainPort Next(PortPath);
    ASSERT_TRUE(Next.IsOpen());
    int Exclusive = 1;
    const auto Deadline = std::chrono::steady_clock::now() + 5s;
    while (ioctl(Next.Fd(), TIOCGEXCL, &Exclusive) == 0 && Exclusive != 0 &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(Exclusive, 0) << "the next program finds the port taken";
}

// The next program that opens the stream gets no line made before it opened the port: the
// first line it reads is whole and stamped after the open (the stamps are CLOCK_MONOTONIC
// milliseconds, as steady_clock here).
TEST_F(TDeviceTest, StreamGivesTheNextOpenerNoOldLines) {
    StartDevice({"--mode", "stream", "--interval", "10"});
    {
        TPlainPort Port(PortPath);
        ASSERT_TRUE(Port.WaitReadable()) << "no line";
        std::this_thread::sleep_for(100ms); // more lines wait unread
    }
    WaitAsTheNextProgramWould(); // meanwhile lines for nobody
    const auto OpenedAt = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    TPlainPort Port(PortPath);
    const TBytes Data = Port.Read(60, 0ms);
    const std::string Text(Data.begin(), Data.end());
    long long Counter = 0;
    long long Seconds = 0;
    int Milliseconds = 0;
    ASSERT_EQ(std::sscanf(Text.c_str(), "%lld %lld.%3d ", &Counter, &Seconds, &Milliseconds), 3)
        << Text;
    EXPECT_GE(Seconds * 1000 + Milliseconds, OpenedAt.count())
        << "the first line was made before the port was opened: " << Text;
}

// The picture goes at every open of the port, also to a program that does not purge it, and
// a program that left before it had read it leaves nothing of it behind.
TEST_F(TDeviceTest, PixelsSendTheWholePictureAtEveryOpen) {
    StartDevice({"--mode", "pixels", "--width", "100", "--height", "11"});
    const TBytes Picture = TestPicture(100, 11);
    {
        TPlainPort Port(PortPath);
        EXPECT_EQ(Hex(Port.Read(Picture.size())), Hex(Picture)) << "the first open";
    }
    {
        TPlainPort Port(PortPath);
        ASSERT_TRUE(Port.WaitReadable()); // the picture is on its way, and stays unread
    }
    WaitAsTheNextProgramWould();
    TPlainPort Port(PortPath);
    EXPECT_EQ(Hex(Port.Read(Picture.size())), Hex(Picture)) << "an open after one that read none";
}

// The serial component purges the port right after opening it: the picture starts when the
// port is opened and again after the purge, so it comes whole and once even when the device
// has waited long before; the window's pixel plot shows its colours.
TEST_F(TDeviceTest, PixelsSendTheWholePictureOnceWhenThePortOpens) {
    StartDevice({"--mode", "pixels"}); // 480 x 320, the window's own plot size
    PumpFor(100ms);
    OpenPort(115200);
    const size_t Size = 480 * 320 * 2;
    const TBytes Picture = Take(Size, 60s);
    ASSERT_EQ(Picture.size(), Size);
    PumpFor(200ms);
    EXPECT_TRUE(Received.empty()) << Received.size() << " bytes after the picture";

    const std::vector<TPlotPixel> Pixels = DecodePixelText(BytesToHex(Picture, false), 320, 480);
    ASSERT_EQ(Pixels.size(), 480u * 320u);
    const auto Colour = [&](int Column, int Row) {
        const TPlotPixel& Pixel = Pixels[static_cast<size_t>(Row * 480 + Column)];
        return std::vector<int>{Pixel.Red, Pixel.Green, Pixel.Blue};
    };
    EXPECT_EQ(Colour(0, 0), (std::vector<int>{248, 252, 248}));     // white bar
    EXPECT_EQ(Colour(90, 100), (std::vector<int>{248, 252, 0}));    // yellow
    EXPECT_EQ(Colour(150, 0), (std::vector<int>{0, 252, 248}));     // cyan
    EXPECT_EQ(Colour(419, 159), (std::vector<int>{0, 0, 248}));     // blue
    EXPECT_EQ(Colour(479, 0), (std::vector<int>{0, 0, 0}));         // black
    EXPECT_EQ(Colour(0, 319), (std::vector<int>{0, 0, 0}));         // ramp: black on the left
    EXPECT_EQ(Colour(479, 160), (std::vector<int>{248, 252, 248})); // white on the right
}

class TDeviceStopTest : public testing::TestWithParam<int> {};

TEST_P(TDeviceStopTest, StopSignalEndsWithZeroAndRemovesTheLink) {
    const std::filesystem::path Dir = testing::TempDir();
    const std::string Link = (Dir / ("velmora-link-" + std::to_string(getpid()))).string();
    std::filesystem::remove(Link);
    TChildProcess Device(DevicePath, {"--mode", "modbus", "--link", Link});
    const std::optional<std::string> Port = Device.ReadLine();
    ASSERT_TRUE(Port);
    std::error_code Error;
    EXPECT_EQ(std::filesystem::read_symlink(Link, Error).string(), *Port);
    // A program on the link sees the device.
    TComm Comm;
    Comm.SetCommName(Link);
    Comm.OpenPort();
    Comm.ClosePort();

    Device.Signal(GetParam());
    EXPECT_EQ(Device.WaitForExit(), 0);
    struct stat Info {};
    EXPECT_NE(lstat(Link.c_str(), &Info), 0) << "the link is still there";
    std::filesystem::remove(Link, Error);
}

INSTANTIATE_TEST_SUITE_P(Signals, TDeviceStopTest, testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const testing::TestParamInfo<int>& Info) {
                             return std::string(sigabbrev_np(Info.param));
                         });

class TLinkTest;

struct TLinkCase {
    const char* What;
    std::function<void(TLinkTest&)> Prepare; // makes what stands at the link's path
    bool NumberFreed = false; // the link's pseudo-terminal is gone: another may take its number
};

// What stands where the device is to make its link, made by a case's Prepare and gone with it.
class TLinkTest : public testing::Test {
public: // the cases' preparations use it
    void SetUp() override {
        Link = testing::TempDir() + "velmora-link-" + std::to_string(getpid());
        Target = Link + "-target";
        Remove();
    }
    void TearDown() override {
        Remove();
        for (const int Fd : Fds)
            close(Fd);
    }
    void Remove() {
        std::error_code Error;
        std::filesystem::remove_all(Link, Error);
        std::filesystem::remove_all(Target, Error);
    }
    // A pseudo-terminal whose slave this test holds or not; the master stays open.
    std::string MakePty(bool HoldSlave) {
        int Master = -1;
        int Slave = -1;
        char Name[256];
        if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
            return "";
        Fds.push_back(Master);
        if (HoldSlave)
            Fds.push_back(Slave);
        else
            close(Slave);
        return Name;
    }
    // Only what Case makes stands at the link's path; its lstat.
    struct stat Prepared(const TLinkCase& Case) {
        Remove();
        Case.Prepare(*this);
        struct stat Info {};
        EXPECT_EQ(lstat(Link.c_str(), &Info), 0) << "nothing at the link's path";
        return Info;
    }
    std::string LinkTarget() const {
        std::error_code Error;
        return std::filesystem::read_symlink(Link, Error).string();
    }

    std::string Link;
    std::string Target;
    std::vector<int> Fds;
};

// A link that a killed device leaves behind (its pseudo-terminal gone, or its number taken by
// a terminal that no program holds, or by the new device itself) is replaced; the device then
// runs on it and removes it at exit as its own.
TEST_F(TLinkTest, StaleLinkIsReplaced) {
    const TLinkCase Cases[] = {
        {"left by a device killed with SIGKILL",
         [](TLinkTest& Test) {
             TChildProcess Killed(DevicePath, {"--link", Test.Link});
             ASSERT_TRUE(Killed.ReadLine());
             Killed.Signal(SIGKILL);
             EXPECT_EQ(Killed.WaitForExit(), std::nullopt);
         },
         true},
        {"leading nowhere",
         [](TLinkTest& Test) { ASSERT_EQ(symlink("/dev/pts/999999", Test.Link.c_str()), 0); }},
        {"leading to a pseudo-terminal no program holds",
         [](TLinkTest& Test) {
             const std::string Pty = Test.MakePty(false);
             ASSERT_NE(Pty, "");
             ASSERT_EQ(symlink(Pty.c_str(), Test.Link.c_str()), 0);
         }},
    };
    for (const TLinkCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // A killed device's pseudo-terminal number is free for any new terminal on the machine
        // (ctest runs other tests beside this one). Taken and held before the new device looks,
        // the link rightly stays, and the case is made again.
        struct stat Info {};
        std::unique_ptr<TChildProcess> Started;
        std::optional<std::string> Port;
        for (int Try = 0; Try < (Case.NumberFreed ? 5 : 1) && !Port; ++Try) {
            Info = Prepared(Case);
            Started = std::make_unique<TChildProcess>(
                DevicePath, std::vector<std::string>{"--mode", "echo", "--link", Link});
            Port = Started->ReadLine();
            if (!Port && Started->AllErrors().find("a pseudo-terminal that a program holds") ==
                             std::string::npos)
                break;
        }
        TChildProcess& Device = *Started;
        ASSERT_TRUE(Port) << Device.AllErrors();
        EXPECT_EQ(LinkTarget(), *Port);
        EXPECT_NE(Device.AllErrors().find("replaced the stale link " + Link), std::string::npos);
        TComm Comm;
        Comm.SetCommName(Link);
        Comm.OpenPort();
        Comm.ClosePort();
        Device.Signal(SIGTERM);
        EXPECT_EQ(Device.WaitForExit(), 0);
        EXPECT_NE(lstat(Link.c_str(), &Info), 0) << "the link is still there";
    }
}

// Anything else where the link should go stays as it is, and the device does not start.
TEST_F(TLinkTest, AnythingElseAtTheLinkIsLeftAloneAndTheDeviceDoesNotStart) {
    std::unique_ptr<TChildProcess> Running;
    const TLinkCase Cases[] = {
        {"a regular file",
         [](TLinkTest& Test) {
             FILE* File = std::fopen(Test.Link.c_str(), "w");
             ASSERT_NE(File, nullptr);
             std::fputs("mine", File);
             std::fclose(File);
         }},
        {"a folder", [](TLinkTest& Test) { ASSERT_EQ(mkdir(Test.Link.c_str(), 0700), 0); }},
        {"a link to a regular file",
         [](TLinkTest& Test) {
             std::fclose(std::fopen(Test.Target.c_str(), "w"));
             ASSERT_EQ(symlink(Test.Target.c_str(), Test.Link.c_str()), 0);
         }},
        {"a link to a pseudo-terminal a program holds",
         [](TLinkTest& Test) {
             const std::string Pty = Test.MakePty(true);
             ASSERT_NE(Pty, "");
             ASSERT_EQ(symlink(Pty.c_str(), Test.Link.c_str()), 0);
         }},
        {"the link of a running device",
         [&Running](TLinkTest& Test) {
             Running = std::make_unique<TChildProcess>(
                 DevicePath, std::vector<std::string>{"--link", Test.Link});
             ASSERT_TRUE(Running->ReadLine());
         }},
    };
    for (const TLinkCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        const struct stat Before = Prepared(Case);
        const std::string TargetBefore = LinkTarget();
        const bool TargetFileThere = std::filesystem::is_regular_file(Target);
        TChildProcess Device(DevicePath, {"--link", Link});
        EXPECT_EQ(Device.WaitForExit(), 1);
        EXPECT_NE(Device.AllErrors().find("cannot make the link " + Link), std::string::npos);
        EXPECT_EQ(Device.RestOfOutput(), "");
        struct stat After {};
        ASSERT_EQ(lstat(Link.c_str(), &After), 0);
        EXPECT_EQ(After.st_ino, Before.st_ino);
        EXPECT_EQ(LinkTarget(), TargetBefore);
        EXPECT_EQ(std::filesystem::is_regular_file(Target), TargetFileThere);
        if (Running) {
            Running->Signal(SIGTERM);
            EXPECT_EQ(Running->WaitForExit(), 0);
            Running.reset();
        }
    }
}

struct TProcessCase {
    const char* What;
    const std::string* Program;
    std::vector<std::string> Arguments;
    int ExitCode;
    const char* OutputStart; // standard output begins with this
    const char* ErrorStart;  // standard error begins with this
    bool OneErrorLine;
};

// Without a display: help, version and errors need no window. The sanitizers' settings pass.
std::vector<std::string> NoDisplay() {
    std::vector<std::string> Environment = {"PATH=/usr/bin:/bin", "HOME=/nonexistent"};
    for (const char* Name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
        if (const char* Value = std::getenv(Name))
            Environment.push_back(std::string(Name) + "=" + Value);
    return Environment;
}

const TProcessCase ProcessCases[] = {
    {"device help", &DevicePath, {"--help"}, 0, "Usage: velmora-device [options]", "", false},
    {"device version", &DevicePath, {"--version"}, 0, "velmora-device 1.0\n", "", false},
    {"device bad mode",
     &DevicePath,
     {"--mode", "loop"},
     2,
     "",
     "velmora-device: --mode 'loop'",
     true},
    {"device unknown option",
     &DevicePath,
     {"--baud", "9600"},
     2,
     "",
     "velmora-device: unknown option '--baud'",
     true},
    {"device option of another mode",
     &DevicePath,
     {"--width", "8"},
     2,
     "",
     "velmora-device: --width belongs to --mode pixels",
     true},
    {"device missing value",
     &DevicePath,
     {"--mode", "stream", "--interval"},
     2,
     "",
     "velmora-device: --interval needs a value",
     true},
    {"program version", &ProgramPath, {"--version"}, 0, "velmora 1.0\n", "", false},
    {"program help", &ProgramPath, {"--help"}, 0, "Usage: velmora [options]", "", false},
    {"program unknown option",
     &ProgramPath,
     {"--bogus"},
     2,
     "",
     "velmora: Unknown option 'bogus'.\nUsage: velmora [options]",
     false},
    {"program settings file in a missing folder",
     &ProgramPath,
     {"--config", "/nonexistent-velmora/Config.ini"},
     2,
     "",
     "velmora: cannot keep the settings in '/nonexistent-velmora/Config.ini': the folder "
     "'/nonexistent-velmora' does not exist.\n",
     true},
    {"program bad baud",
     &ProgramPath,
     {"--baud", "fast"},
     2,
     "",
     "velmora: Invalid baud rate 'fast'",
     false},
};

TEST(ProgramCommandLine, ExitCodesAndOutput) {
    for (const TProcessCase& Case : ProcessCases) {
        SCOPED_TRACE(Case.What);
        TChildProcess Process(*Case.Program, Case.Arguments, NoDisplay());
        ASSERT_TRUE(Process.Started());
        EXPECT_EQ(Process.WaitForExit(), Case.ExitCode);
        const std::string Output = Process.RestOfOutput();
        const std::string Errors = Process.AllErrors();
        EXPECT_EQ(Output.rfind(Case.OutputStart, 0), 0u) << Output;
        EXPECT_EQ(Errors.rfind(Case.ErrorStart, 0), 0u) << Errors;
        if (Case.ExitCode == 0) {
            EXPECT_EQ(Errors, "");
        } else {
            EXPECT_EQ(Output, "");
        }
        if (Case.OneErrorLine) {
            EXPECT_EQ(std::count(Errors.begin(), Errors.end(), '\n'), 1) << Errors;
        }
    }
}

} // namespace
