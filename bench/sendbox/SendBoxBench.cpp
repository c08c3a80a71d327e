// The send box holding one line without a break, against a plain QPlainTextEdit with the same
// text, both shown with the focus (so the cursor blinks) at the size the box has in a 1024×768
// window. One line "box size key milliseconds" a figure:
// - set: setPlainText, until the box is painted;
// - paste: the line pasted into the empty box, until it is painted;
// - key: a typed character at the end of the line, until it is painted (mean of 20);
// - blink: a repaint of the box as the cursor's blink makes one (mean of 20);
// - stall: the longest the event loop was held while the box sat 3 s with the focus, the cursor
//   blinking (the longest gap between ticks of a 5 ms timer, less 5 ms);
// - sent-equal: 1 when the box's text is the line, character for character.
//
//   sendbox_bench [--plain-up-to KB] [KB...]   line sizes in KB (default 100 1000 10000); the
//                                              plain box only up to 1000 KB by default (a
//                                              wrapped 1 MB line takes it half a minute)

#include "SendBoxUnit.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace {

QString Line(int Kilobytes) {
    const QString Unit = QStringLiteral("01 02 0a ff 中文 AB\t");
    QString Text;
    while (Text.size() < Kilobytes * 1000)
        Text += Unit;
    Text.truncate(Kilobytes * 1000);
    return Text;
}

double Milliseconds(const std::function<void()>& Work) {
    QElapsedTimer Timer;
    Timer.start();
    Work();
    return static_cast<double>(Timer.nsecsElapsed()) / 1e6;
}

void Painted(QPlainTextEdit& Box) {
    Box.viewport()->repaint();
    QCoreApplication::processEvents();
}

double LongestStall(int Milliseconds) {
    constexpr int Period = 5;
    QElapsedTimer Clock;
    Clock.start();
    qint64 Last = 0;
    qint64 Longest = 0;
    QTimer Ticks;
    Ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&Ticks, &QTimer::timeout, [&] {
        const qint64 Now = Clock.nsecsElapsed();
        Longest = std::max(Longest, Now - Last);
        Last = Now;
    });
    Ticks.start(Period);
    QEventLoop Loop;
    QTimer::singleShot(Milliseconds, &Loop, &QEventLoop::quit);
    Loop.exec();
    return std::max(0.0, static_cast<double>(Longest) / 1e6 - Period);
}

void Report(const char* Kind, int Kilobytes, const char* Key, double Value) {
    std::printf("%s %d %s %.2f\n", Kind, Kilobytes, Key, Value);
    std::fflush(stdout);
}

// Box is a TSendBox or a plain QPlainTextEdit; Set and Text reach the right setPlainText.
template <typename TBox> void Measure(const char* Kind, int Kilobytes) {
    const QString Text = Line(Kilobytes);
    TBox Box;
    Box.resize(880, 150); // the send box in a 1024×768 window
    Box.show();
    Box.activateWindow();
    Box.setFocus();
    QCoreApplication::processEvents();
    Report(Kind, Kilobytes, "set", Milliseconds([&] {
               Box.setPlainText(Text);
               Painted(Box);
           }));
    Box.setPlainText(QString());
    Painted(Box);
    QApplication::clipboard()->setText(Text);
    Report(Kind, Kilobytes, "paste", Milliseconds([&] {
               Box.paste();
               Painted(Box);
           }));
    Box.moveCursor(QTextCursor::End);
    constexpr int Rounds = 20;
    Report(Kind, Kilobytes, "key", Milliseconds([&] {
                                       for (int I = 0; I < Rounds; ++I) {
                                           QKeyEvent Press(QEvent::KeyPress, Qt::Key_X,
                                                           Qt::NoModifier, QStringLiteral("x"));
                                           QCoreApplication::sendEvent(&Box, &Press);
                                           Painted(Box);
                                       }
                                   }) / Rounds);
    Report(Kind, Kilobytes, "blink", Milliseconds([&] {
                                         for (int I = 0; I < Rounds; ++I)
                                             Painted(Box);
                                     }) / Rounds);
    Report(Kind, Kilobytes, "stall", LongestStall(3000));
    Report(Kind, Kilobytes, "sent-equal", Box.toPlainText() == Text + QString(Rounds, u'x'));
}

} // namespace

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    int PlainUpTo = 1000;
    std::vector<int> Sizes;
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--plain-up-to") == 0 && I + 1 < argc)
            PlainUpTo = std::atoi(argv[++I]);
        else
            Sizes.push_back(std::atoi(argv[I]));
    }
    if (Sizes.empty())
        Sizes = {100, 1000, 10000};
    for (const int Kilobytes : Sizes) {
        Measure<TSendBox>("sendbox", Kilobytes);
        if (Kilobytes <= PlainUpTo)
            Measure<QPlainTextEdit>("plain", Kilobytes);
    }
    return 0;
}
