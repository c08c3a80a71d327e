// The console's figures in one process, one line "key value" a figure (docs/performance.md):
// - find: a search over 100,000 lines of 100 characters (scrollback and screen), milliseconds;
// - memory: the resident size the terminal adds holding those lines, MiB;
// - keys: a key pressed in the window to its byte read at the device's side of a
//   pseudo-terminal, and a byte the device sends to the key's character on the screen, through
//   the port object, the receive tap and the window (median and 95th percentile, ms, of 200
//   keys 30 ms apart).
// Run offscreen or under Xvfb:   terminal_bench

#include "CommReceiveTap.h"
#include "CommUnit.h"
#include "TermFeedUnit.h"
#include "TermTextUnit.h"
#include "TerminalViewUnit.h"
#include "TerminalWindowUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

double ResidentMiB() {
    std::ifstream Status("/proc/self/statm");
    long Pages = 0;
    long Resident = 0;
    Status >> Pages >> Resident;
    return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

double Ms(TClock::duration Span) {
    return std::chrono::duration<double, std::milli>(Span).count();
}

std::string LogLine(int Number) {
    std::string Line = "\x1b[0;32mI (" + std::to_string(Number) + ") app: ";
    while (Line.size() < 7 + 100)
        Line += static_cast<char>('a' + (Line.size() + Number) % 26);
    return Line + "\x1b[0m\r\n";
}

void FindAndMemory() {
    const double Before = ResidentMiB();
    {
        TTermEmulator Term(24, 120); // each line one row: 100,000 rows kept
        for (int Line = 0; Line < 100'000; ++Line)
            Term.Feed(LogLine(Line), Line + 1);
        std::printf("memory_100k_lines_mib %.1f\n", ResidentMiB() - Before);
        std::printf("scrollback_rows %lld\n", static_cast<long long>(Term.ScrollbackRows()));
        std::vector<double> Times;
        for (int Run = 0; Run < 5; ++Run) {
            const auto Start = TClock::now();
            const auto Hits = TermFindAll(Term, {QStringLiteral("(99999) app"), false, true});
            Times.push_back(Ms(TClock::now() - Start));
            if (Hits.size() != 1)
                std::fprintf(stderr, "find: %zu hits\n", Hits.size());
        }
        std::sort(Times.begin(), Times.end());
        std::printf("find_100k_lines_ms %.1f\n", Times[Times.size() / 2]);
        const auto Start = TClock::now();
        const auto Hits = TermFindAll(Term, {QStringLiteral("\\(\\d+9\\) app"), true, false});
        std::printf("find_regex_100k_lines_ms %.1f (%zu hits)\n", Ms(TClock::now() - Start),
                    Hits.size());
    }
}

void Keys() {
    int Master = -1;
    int Slave = -1;
    char Name[256] = {};
    if (openpty(&Master, &Slave, Name, nullptr, nullptr) != 0)
        return;
    termios Raw{};
    tcgetattr(Master, &Raw);
    cfmakeraw(&Raw);
    tcsetattr(Master, TCSANOW, &Raw);
    TComm Comm;
    Comm.SetCommName(Name);
    Comm.SetReadIntervalTimeout(15);
    Comm.OpenPort();
    TTermEmulator Term;
    TTermFeed Feed(Term);
    TfrmTerminal Window(Term, Feed, [&](const std::string& Bytes) {
        return Comm.SendBytes(reinterpret_cast<const uint8_t*>(Bytes.data()),
                              static_cast<uint16_t>(Bytes.size()));
    });
    Window.resize(800, 500);
    Window.show();
    QApplication::processEvents();
    std::vector<double> ToWire;
    std::vector<double> ToScreen;
    for (int Key = 0; Key < 200; ++Key) {
        const char Char = static_cast<char>('a' + Key % 26);
        QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(QChar(Char)));
        const auto Pressed = TClock::now();
        QApplication::sendEvent(Window.View(), &Press);
        char Got = 0;
        pollfd Fd{Master, POLLIN, 0};
        while (poll(&Fd, 1, 1000) > 0 && read(Master, &Got, 1) != 1) {
        }
        ToWire.push_back(Ms(TClock::now() - Pressed));
        // The device echoes it: until the window shows it.
        const QString Before = Window.View()->VisibleText();
        const auto Echoed = TClock::now();
        (void)!write(Master, &Got, 1);
        const uint64_t Paints = Window.View()->Paints();
        while (Ms(TClock::now() - Echoed) < 1000 &&
               (Window.View()->VisibleText() == Before || Window.View()->Paints() == Paints))
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        ToScreen.push_back(Ms(TClock::now() - Echoed));
        // A fast typist's pace: 30 ms between keys.
        const auto Pause = TClock::now();
        while (Ms(TClock::now() - Pause) < 30)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    for (auto* Times : {&ToWire, &ToScreen})
        std::sort(Times->begin(), Times->end());
    std::printf("key_to_wire_ms median %.2f p95 %.2f\n", ToWire[100], ToWire[190]);
    std::printf("echo_to_screen_ms median %.2f p95 %.2f\n", ToScreen[100], ToScreen[190]);
    Comm.ClosePort();
    close(Slave);
    close(Master);
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    FindAndMemory();
    Keys();
    return 0;
}
