// Loaded into the real program with LD_PRELOAD by the receive driver (ReceiveDriver.cpp); never
// part of the program. It tells the driver, through the pipe descriptor named by
// VELMORA_PROBE_FD, one line at a time:
//   ready <ns>          the window has been painted for the first time with the port open
//   box <x> <y> <w> <h> the receive box's viewport on the screen
//   done <ns>           panel 1 has been painted showing VELMORA_PROBE_EXPECT received bytes
//   rows <kept> <dropped> <shown> the traffic window's status line changed: the rows its record
//                       keeps and has dropped, and the rows its table shows (only with
//                       VELMORA_PROBE_TRAFFIC=1 and the window open at start)
// Times are CLOCK_MONOTONIC nanoseconds. With VELMORA_PROBE_PAINTS naming a file, the probe
// also appends to it the time of every paint of the receive box after "ready", one a line, so
// that a burst's latency can be split into the program's part (until the box is painted) and
// the screen's (until the driver sees the pixels). VELMORA_PROBE_VIEW=characters picks the
// characters view before "ready", as a user would click it. The probe costs nothing per block: it
// looks only at paint events of the main window and of panel 1, and its start-up timer stops once
// the window exists.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <unistd.h>

namespace {

int64_t NowNs() {
    timespec Now{};
    clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}

void Say(const std::string& Line) {
    static const int Fd = [] {
        const char* Text = std::getenv("VELMORA_PROBE_FD");
        return Text == nullptr ? -1 : std::atoi(Text);
    }();
    if (Fd < 0)
        return;
    const std::string Out = Line + "\n";
    if (::write(Fd, Out.data(), Out.size()) < 0) {
        // The driver has gone; nothing to tell.
    }
}

long long ExpectedBytes() {
    const char* Text = std::getenv("VELMORA_PROBE_EXPECT");
    return Text == nullptr ? -1 : std::atoll(Text);
}

// The digits at the end of a panel text such as "接收字节数：1234".
long long TrailingNumber(const QString& Text) {
    int Start = static_cast<int>(Text.size());
    while (Start > 0 && Text[Start - 1].isDigit())
        --Start;
    return Start == Text.size() ? -1 : Text.mid(Start).toLongLong();
}

class TProbe : public QObject {
public:
    explicit TProbe(QObject* Parent) : QObject(Parent), FExpected(ExpectedBytes()) {
        connect(&FFindWindow, &QTimer::timeout, this, [this] { FindWindow(); });
        FFindWindow.start(1);
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() != QEvent::Paint)
            return false;
        if (Watched == FWindow && !FReady && PortOpen()) {
            FReady = true;
            // Runs once this paint and its flush to the screen are over.
            QTimer::singleShot(0, this, [this] { ReportReady(); });
        } else if (Watched == FBoxViewport) {
            NotePaint();
        } else if (Watched == FTrafficStatus) {
            ReportRows();
        } else if (Watched == FPanel1 && !FDone && FExpected >= 0 &&
                   TrailingNumber(FPanel1->text()) >= FExpected) {
            FDone = true;
            Say("done " + std::to_string(NowNs()));
        }
        return false;
    }

private:
    void FindWindow() {
        for (QWidget* Widget : QApplication::topLevelWidgets()) {
            if (Widget->objectName() != QLatin1String("frmMain"))
                continue;
            FWindow = Widget;
            FPanel1 = Widget->findChild<QLabel*>(QStringLiteral("Panel1"));
            FWindow->installEventFilter(this);
            FFindWindow.stop();
            return;
        }
    }

    bool PortOpen() const {
        const auto* Open = FWindow->findChild<QPushButton*>(QStringLiteral("btnOpen"));
        return Open != nullptr && Open->text() == QStringLiteral("关闭");
    }

    void ReportReady() {
        const int64_t Shown = NowNs();
        if (FPanel1 == nullptr)
            FPanel1 = FWindow->findChild<QLabel*>(QStringLiteral("Panel1"));
        if (FPanel1 != nullptr)
            FPanel1->installEventFilter(this);
        const char* View = std::getenv("VELMORA_PROBE_VIEW");
        if (View != nullptr && std::string(View) == "characters")
            ChooseView(0);
        if (const auto* Box = FWindow->findChild<QPlainTextEdit*>(QStringLiteral("mmoRecv"))) {
            QWidget* Viewport = Box->viewport();
            if (std::getenv("VELMORA_PROBE_PAINTS") != nullptr) {
                FBoxViewport = Viewport;
                Viewport->installEventFilter(this);
            }
            const QPoint At = Viewport->mapToGlobal(QPoint(0, 0));
            Say("box " + std::to_string(At.x()) + " " + std::to_string(At.y()) + " " +
                std::to_string(Viewport->width()) + " " + std::to_string(Viewport->height()));
        }
        Say("ready " + std::to_string(Shown));
        const char* Traffic = std::getenv("VELMORA_PROBE_TRAFFIC");
        if (Traffic != nullptr && std::string(Traffic) == "1")
            WatchTraffic();
    }

    // The status line of the traffic window is painted when its text changes, a few times a
    // second at most: the probe reads the counts from it then, and adds nothing per row.
    void WatchTraffic() {
        for (QWidget* Widget : QApplication::topLevelWidgets()) {
            if (Widget->objectName() != QLatin1String("frmTraffic"))
                continue;
            FTrafficStatus = Widget->findChild<QLabel*>(QStringLiteral("lblStatus"));
            FTrafficRows = Widget->findChild<QTableView*>(QStringLiteral("tblRows"));
        }
        if (FTrafficStatus == nullptr || FTrafficRows == nullptr) {
            Say("rows none");
            return;
        }
        FTrafficStatus->installEventFilter(this);
        ReportRows();
    }

    void ReportRows() {
        static const QRegularExpression Counts(QStringLiteral("保留 (\\d+) 行，丢弃 (\\d+) 行"));
        const QRegularExpressionMatch Match = Counts.match(FTrafficStatus->text());
        if (!Match.hasMatch())
            return;
        const std::string Line = Match.captured(1).toStdString() + " " +
                                 Match.captured(2).toStdString() + " " +
                                 std::to_string(FTrafficRows->model()->rowCount());
        if (Line == FLastRows)
            return;
        FLastRows = Line;
        Say("rows " + Line);
    }

    static void NotePaint() {
        static FILE* const Paints = std::fopen(std::getenv("VELMORA_PROBE_PAINTS"), "a");
        if (Paints == nullptr)
            return;
        std::fprintf(Paints, "%lld\n", static_cast<long long>(NowNs()));
        std::fflush(Paints);
    }

    void ChooseView(int Position) {
        const auto* Group = FWindow->findChild<QGroupBox*>(QStringLiteral("rgRecv"));
        if (Group == nullptr)
            return;
        const QList<QAbstractButton*> Buttons = Group->findChildren<QAbstractButton*>();
        if (Position < Buttons.size())
            Buttons[Position]->setChecked(true);
    }

    QTimer FFindWindow;
    QWidget* FWindow = nullptr;
    QLabel* FPanel1 = nullptr;
    QWidget* FBoxViewport = nullptr;
    QLabel* FTrafficStatus = nullptr;
    QTableView* FTrafficRows = nullptr;
    std::string FLastRows;
    long long FExpected;
    bool FReady = false;
    bool FDone = false;
};

void StartProbe() {
    new TProbe(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(StartProbe)
