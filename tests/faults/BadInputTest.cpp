// Bad input: malformed settings files, and a huge send box.

#include "FaultWindow.h"
#include "SysParametersUnit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace {

struct TStoredValues {
    std::string ComName;
    int32_t BaudRate;
    uint8_t Parity;
    int32_t SocketPort;
    int32_t SocketHeart;

    friend bool operator==(const TStoredValues&, const TStoredValues&) = default;
    friend std::ostream& operator<<(std::ostream& Out, const TStoredValues& V) {
        return Out << "{" << V.ComName.size() << " bytes \"" << V.ComName.substr(0, 40) << "\", "
                   << V.BaudRate << ", " << int(V.Parity) << ", " << V.SocketPort << ", "
                   << V.SocketHeart << "}";
    }
};

TStoredValues Load(const std::string& Path) {
    TSysParameters Store(nullptr, Path);
    Store.LoadParams();
    return {Store.ComName, Store.BaudRate, Store.Parity, Store.SocketPort, Store.SocketHeart};
}

const TStoredValues Defaults{"COM1", 2400, 0, 9999, 1};

TStoredValues With(std::string ComName, int32_t BaudRate = 2400, uint8_t Parity = 0,
                   int32_t Port = 9999, int32_t Heart = 1) {
    return {std::move(ComName), BaudRate, Parity, Port, Heart};
}

// Bytes of every value, deterministic.
std::string Garbage(size_t Count) {
    std::string Bytes(Count, '\0');
    uint32_t State = 12345;
    for (char& Byte : Bytes) {
        State = State * 1103515245u + 12345u;
        Byte = static_cast<char>(State >> 24);
    }
    return Bytes;
}

class MalformedSettingsTest : public TFaultWindowTest {};

TEST_F(MalformedSettingsTest, LoadByTheStoreRulesAndSaveBackOverTheFile) {
    using namespace std::string_literals;
    struct TCase {
        const char* What;
        std::string Content;
        TStoredValues Expected;
    };
    const TCase Cases[] = {
        {"binary garbage", Garbage(64 * 1024), Defaults},
        {"garbage before a good section",
         "\x00\xFF\xFE\x01junk\n[Param]\nComName=COM3\nBaudRate=19200\n"s, With("COM3", 19200)},
        {"very long lines",
         std::string(1 << 20, 'x') + "\n[Param]\nComName=" + std::string(100000, 'A') +
             "\nBaudRate=" + std::string(5000, '9') + "\n",
         With(std::string(2047, 'A'))},
        {"values out of range",
         "[Param]\nBaudRate=2147483648\nParity=258\n[socket]\nport=-2147483648\n"
         "heart=0xFFFFFFFF\n",
         With("COM1", 2400, 2, INT32_MIN, -1)},
        {"negative and hexadecimal values",
         "[Param]\nBaudRate=-9600\nParity=-1\n[socket]\nport=$10\nheart=0x\n",
         With("COM1", -9600, 255, 16, 1)},
        {"sections repeated: the first counts",
         "[Param]\nBaudRate=4800\n[socket]\nport=1\n[Param]\nComName=COM8\nBaudRate=9600\n"
         "[socket]\nport=2\n",
         With("COM1", 4800, 0, 1)},
        {"keys repeated: the first counts", "[Param]\nComName=A\nComName=B\nParity=1\nParity=2",
         With("A", 2400, 1)},
        {"no line break at the end", "[Param]\nComName=COM9\nParity=3", With("COM9", 2400, 3)},
        {"zero bytes", "[Param]\nComName=CO\0M9\nBaudRate=96\0\n[soc\0ket]\nport=5\n"s,
         With("CO\0M9"s)},
        {"line ends of CR alone: one line", "[Param]\rComName=COM5\rBaudRate=9600\r", Defaults},
        {"a CR inside a line stays in the value", "[Param]\r\nComName=COM5\rBaudRate=9600\n",
         With("COM5\rBaudRate=9600")},
        {"blanks, case and quotes", "  [ PARAM ]  \n  comname =  ' COM4 '  \n BAUDRATE = 1200 \n",
         With(" COM4 ", 1200)},
        {"empty values", "[Param]\nComName=\nBaudRate=\nParity= \n", With("")},
        {"only blank lines", "   \n\t\n\n", Defaults},
        {"a section header without its bracket", "[Param\nComName=COM6\n", Defaults},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        WriteFile(ConfigPath, Case.Content);
        const TStoredValues Loaded = Load(ConfigPath);
        EXPECT_EQ(Loaded, Case.Expected);

        // The store writes over whatever it found, and reads its own values back; a CR in
        // the name cannot stay in one INI line, so it is written as a blank.
        TSysParameters Store(nullptr, ConfigPath);
        Store.LoadParams();
        ASSERT_NO_THROW(Store.SaveParams());
        TStoredValues Written = Case.Expected;
        std::replace(Written.ComName.begin(), Written.ComName.end(), '\r', ' ');
        EXPECT_EQ(Load(ConfigPath), Written);
    }
}

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point Start) {
    return std::chrono::duration<double>(TClock::now() - Start).count();
}

// The longest pause of the event loop since the watch started, as seen by a timer that ticks
// every 10 ms.
class TLoopWatch {
public:
    TLoopWatch() {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            const TClock::time_point Now = TClock::now();
            FLongest = std::max(FLongest, std::chrono::duration<double>(Now - FLast).count());
            FLast = Now;
        });
        FTimer.start();
    }
    double LongestPause() const { return FLongest; }

private:
    QTimer FTimer;
    TClock::time_point FLast = TClock::now();
    double FLongest = 0;
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELMORA_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VELMORA_SANITIZED 1
#endif
#endif

// Bytes of the huge send box: 3 characters each, so about 10 MB of hex text. The sanitizer
// builds are unoptimised and many times slower; they take a third of it, which runs the same
// code with the same block splitting.
#ifdef VELMORA_SANITIZED
constexpr size_t HugeSendBytes = 1'200'000;
#else
constexpr size_t HugeSendBytes = 3'500'000;
#endif

// A huge hex send box: every byte is sent, in order, and the echo begins as typed. The times
// are printed for the report; they are not asserted.
TEST_F(TDeviceWindowTest, HugeHexSendBoxIsSentWhole) {
    const std::string Bytes = Pattern(HugeSendBytes);
    const QString Text = HexLines(Bytes);

    TClock::time_point Start = TClock::now();
    Window->mmoSend->setPlainText(Text);
    const double FillSeconds = SecondsSince(Start);

    std::string Got;
    Got.reserve(Bytes.size());
    Start = TClock::now();
    SendText(Text, 1);
    const double SendSeconds = SecondsSince(Start);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join('|').toStdString();
    EXPECT_EQ(Window->SendCount, static_cast<int64_t>(Bytes.size()));

    TLoopWatch Watch;
    EXPECT_TRUE(PumpUntil(
        [&] {
            Got += Device->Drain();
            return Got.size() >= Bytes.size();
        },
        60s));
    const double DrainSeconds = SecondsSince(Start);
    EXPECT_EQ(Got.size(), Bytes.size());
    EXPECT_TRUE(IsStartOf(Got, Bytes));

    // The echo shows the pieces as typed, joined with commas: 已发送：00,07,0E,...
    std::string EchoStart = "已发送：";
    for (size_t I = 0; I < 100; ++I)
        EchoStart += Text.mid(static_cast<qsizetype>(I) * 3, 2).toStdString() + ",";
    EXPECT_EQ(Window->edtCheck->text().toStdString().substr(0, EchoStart.size()), EchoStart);
    std::printf(
        "%.1f MB hex send box: filling the box %.2f s, send command %.2f s, all bytes at the "
        "device after %.2f s, longest event-loop pause while draining %.3f s, echo %zu "
        "characters\n",
        static_cast<double>(Text.size()) / 1e6, FillSeconds, SendSeconds, DrainSeconds,
        Watch.LongestPause(), static_cast<size_t>(Window->edtCheck->text().size()));
}

} // namespace
