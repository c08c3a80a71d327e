#include "SysMethodUnit.h"
#include "SysMethodDetail.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<bool> FTerminated{false};
std::atomic<uint32_t> FTickOffset{0};

// The CRC-16/MODBUS register after eight bit steps (shift right, XOR A001 when a 1 falls out),
// for each value of its low byte: one lookup a byte does the eight steps at once.
constexpr std::array<uint16_t, 256> MakeCrc16Table() {
    std::array<uint16_t, 256> Table{};
    for (unsigned Value = 0; Value < 256; ++Value) {
        uint16_t Register = static_cast<uint16_t>(Value);
        for (int Bit = 0; Bit < 8; ++Bit)
            Register = (Register & 1) ? static_cast<uint16_t>((Register >> 1) ^ 0xA001)
                                      : static_cast<uint16_t>(Register >> 1);
        Table[Value] = Register;
    }
    return Table;
}
constexpr std::array<uint16_t, 256> Crc16Table = MakeCrc16Table();

// Every application object starts un-terminated, and its aboutToQuit counts as a quit request
// even when the quit came from elsewhere (last window closed, another caller of quit()).
void WatchApplication() {
    FTerminated = false;
    QCoreApplication* App = QCoreApplication::instance();
    QObject::connect(App, &QCoreApplication::aboutToQuit, App, [] { FTerminated = true; });
}
Q_COREAPP_STARTUP_FUNCTION(WatchApplication)

std::string ReadFirstLine(const fs::path& Path) {
    std::ifstream In(Path);
    std::string Line;
    std::getline(In, Line);
    while (!Line.empty() && (Line.back() == ' ' || Line.back() == '\n' || Line.back() == '\r'))
        Line.pop_back();
    return Line;
}

// 8250-style ports exist for every configured slot, with or without a chip; the kernel marks
// an empty slot by the UART type 0 (unknown). Other serial drivers have no such attribute.
bool IsPortWithoutUart(const fs::path& TtyDir) {
    std::error_code Error;
    if (!fs::exists(TtyDir / "type", Error))
        return false;
    return ReadFirstLine(TtyDir / "type") == "0";
}

bool HasDriver(const fs::path& TtyDir) {
    std::error_code Error;
    return fs::exists(TtyDir / "device" / "driver", Error);
}

// sysfs writes a "/" in a device name as "!".
std::string DeviceNodeName(std::string Name) {
    std::replace(Name.begin(), Name.end(), '!', '/');
    return Name;
}

std::string ErrorText(int Code) {
    const char* Text = strerrordesc_np(Code); // English, whatever the locale
    return Text ? Text : "Unknown error";
}

[[noreturn]] void RaiseInOutError(int Code) {
    throw EInOutError("I/O error " + std::to_string(Code) + ": " + ErrorText(Code), Code);
}

void WriteAll(int Fd, std::string_view Bytes) {
    while (!Bytes.empty()) {
        ssize_t Written = ::write(Fd, Bytes.data(), Bytes.size());
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            int Code = errno;
            ::close(Fd);
            RaiseInOutError(Code);
        }
        Bytes.remove_prefix(static_cast<size_t>(Written));
    }
}

} // namespace

namespace SysMethodDetail {

std::vector<std::string> ComPortNamesUnder(const std::string& ClassTtyDir,
                                           const std::string& DevDir) {
    std::vector<std::string> Names;
    std::error_code Error;
    for (const fs::directory_entry& Entry : fs::directory_iterator(ClassTtyDir, Error)) {
        const fs::path TtyDir = Entry.path();
        if (!HasDriver(TtyDir) || IsPortWithoutUart(TtyDir))
            continue;
        std::string Node = DevDir + "/" + DeviceNodeName(TtyDir.filename().string());
        std::error_code NodeError;
        if (fs::exists(Node, NodeError))
            Names.push_back(Node);
    }
    std::sort(Names.begin(), Names.end(), NaturalLess);
    return Names;
}

uint32_t TickCount() {
    auto Now = std::chrono::steady_clock::now().time_since_epoch();
    auto Millis = std::chrono::duration_cast<std::chrono::milliseconds>(Now).count();
    return static_cast<uint32_t>(Millis) + FTickOffset.load();
}

void SetTickOffset(uint32_t Offset) {
    FTickOffset = Offset;
}

bool NaturalLess(const std::string& A, const std::string& B) {
    auto IsDigit = [](char C) { return C >= '0' && C <= '9'; };
    size_t I = 0, J = 0;
    while (I < A.size() && J < B.size()) {
        if (IsDigit(A[I]) && IsDigit(B[J])) {
            size_t EndA = I, EndB = J;
            while (EndA < A.size() && IsDigit(A[EndA]))
                ++EndA;
            while (EndB < B.size() && IsDigit(B[EndB]))
                ++EndB;
            std::string_view RunA = std::string_view(A).substr(I, EndA - I);
            std::string_view RunB = std::string_view(B).substr(J, EndB - J);
            while (RunA.size() > 1 && RunA.front() == '0')
                RunA.remove_prefix(1);
            while (RunB.size() > 1 && RunB.front() == '0')
                RunB.remove_prefix(1);
            if (RunA.size() != RunB.size())
                return RunA.size() < RunB.size();
            if (RunA != RunB)
                return RunA < RunB;
            I = EndA;
            J = EndB;
            continue;
        }
        if (A[I] != B[J])
            return static_cast<unsigned char>(A[I]) < static_cast<unsigned char>(B[J]);
        ++I;
        ++J;
    }
    if ((A.size() - I) != (B.size() - J))
        return (A.size() - I) < (B.size() - J);
    return A < B; // equal up to leading zeros: keep a total order
}

} // namespace SysMethodDetail

std::vector<std::string> TSysMethod::GetComPortNames() {
    return SysMethodDetail::ComPortNamesUnder("/sys/class/tty", "/dev");
}

// Each pass handles what is pending, as a busy loop would, but then sleeps until the next event
// arrives or the rest of the time is up, so the wait leaves the processor alone.
void TSysMethod::Delay(uint32_t Milliseconds) {
    const uint32_t Start = SysMethodDetail::TickCount();
    QTimer WakeUp; // only ends the sleep when no event comes before the time is up
    WakeUp.setSingleShot(true);
    WakeUp.setTimerType(Qt::PreciseTimer);
    while (true) {
        if (Milliseconds == 0 || Terminated())
            return;
        QCoreApplication::processEvents();
        // Unsigned difference: right across the 32-bit wrap of the tick count.
        const uint32_t Passed = SysMethodDetail::TickCount() - Start;
        if (Passed >= Milliseconds)
            return;
        if (Terminated())
            continue; // a handler asked to quit: end without waiting
        WakeUp.start(std::chrono::milliseconds(Milliseconds - Passed));
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
}

void TSysMethod::Terminate() {
    FTerminated = true;
    QCoreApplication::quit();
}

bool TSysMethod::Terminated() {
    return FTerminated;
}

void TSysMethod::AppendToFile(const std::string& Text, const std::string& FileName) {
    int Fd = ::open(FileName.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (Fd < 0)
        RaiseInOutError(errno);
    WriteAll(Fd, Text);
    if (::close(Fd) != 0)
        RaiseInOutError(errno);
}

std::string TSysMethod::DeleteAllOf(std::string S, const std::string& Sub) {
    if (Sub.empty())
        return S;
    if (Sub.size() == 1) {
        // Removing single bytes can never join the sides into a new occurrence.
        std::erase(S, Sub[0]);
        return S;
    }
    // One pass that drops an occurrence as soon as its last byte is seen. Occurrences all have
    // Sub's length, so this removes the same one each time as searching again from the start
    // would (the leftmost), including those formed by joining the two sides of a removal.
    std::string Kept;
    Kept.reserve(S.size());
    for (char C : S) {
        Kept += C;
        if (Kept.size() >= Sub.size() &&
            Kept.compare(Kept.size() - Sub.size(), Sub.size(), Sub) == 0)
            Kept.resize(Kept.size() - Sub.size());
    }
    return Kept;
}

TBytes TSysMethod::CalcCRC16(const TBytes& Data, int32_t First, int32_t Last) {
    uint16_t Register = 0xFFFF;
    // The range is clipped to the buffer: nothing outside it is ever read.
    const int64_t From = std::max<int64_t>(First, 0);
    const int64_t To = std::min<int64_t>(Last, static_cast<int64_t>(Data.size()) - 1);
    for (int64_t Index = From; Index <= To; ++Index)
        Register = static_cast<uint16_t>(
            (Register >> 8) ^ Crc16Table[(Register ^ Data[static_cast<size_t>(Index)]) & 0xFF]);
    return TBytes{static_cast<uint8_t>(Register >> 8), static_cast<uint8_t>(Register & 0xFF)};
}

uint8_t TSysMethod::CalcSum(const TBytes& Data, int32_t First, int32_t Last) {
    if (Last < First || First < 0 ||
        static_cast<int64_t>(Last) >= static_cast<int64_t>(Data.size()))
        return 0;
    uint8_t Sum = 0;
    for (int32_t Index = First; Index <= Last; ++Index)
        Sum = static_cast<uint8_t>(Sum + Data[static_cast<size_t>(Index)]);
    return Sum;
}
