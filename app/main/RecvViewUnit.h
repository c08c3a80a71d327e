#pragma once
// What the receive box shows. Blocks can arrive far faster than anyone can read them, and
// laying the text out is the costly part of receiving, so the box is brought up to date at
// most every IntervalMs while blocks keep coming: a request made sooner after the last update
// waits for the rest of that time, and later requests only change what it will show. A
// request that comes QuietMs or more after the one before it (the first block after a quiet
// line) is carried out as soon as the window has handled the blocks waiting for it. Whenever
// nothing is pending the box shows exactly what the last request asked for.
//
// When the box still holds what the last update put there and the requested text only adds to
// it, only the added text goes in, so that only the new lines are laid out; otherwise the whole
// text replaces the box's content.
//
// While blocks keep coming, the box is not emptied (the text moved to the capture file) until
// the next block fills it again, or HoldEmptyMs have gone by without one: a blank box in
// between tells the reader nothing, and would cost a second update of the box for each block.
//
// The box stays editable, and what the user does to it acts on the text the rules say it
// shows: a pending update is carried out before the box takes a key, a click or a drop.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <string>

class QPlainTextEdit;

class TRecvView : public QObject {
public:
    // Text: the received text the requests refer to (the window's RecvText), which only grows
    // between requests or is emptied before a request for nothing.
    TRecvView(QPlainTextEdit* Box, const std::string& Text, QObject* Parent);

    // The box is to show the first Length bytes of Text, up to its first zero byte, scrolled
    // to the end. Length 0 empties it. MoreComing: the block behind the request filled the read
    // buffer, so more bytes are right behind it.
    void ShowPrefix(size_t Length, bool MoreComing = false);
    // Empties the box at once; nothing stays pending.
    void Clear();
    // Carries out a pending update now.
    void Flush();
    bool Pending() const { return FPending; }

    // Shortest time between two updates of the box while blocks keep coming, in milliseconds.
    static constexpr int IntervalMs = 100;
    // A request this long after the one before it is carried out at once.
    static constexpr int QuietMs = 50;
    // Longest time an emptying is held back while more bytes were said to be coming: longer
    // than a full block takes at 115200 baud (about 180 ms), and than the read side holds full
    // blocks back to hand them over together (200 ms), with room for a late wake-up.
    static constexpr int HoldEmptyMs = 300;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowNow();
    bool AppendTo(const QString& Text);
    void Replace(const QString& Text);
    void Remember(const QString& Text);

    QPlainTextEdit* FBox;
    const std::string& FText;
    QTimer FTimer;
    QElapsedTimer FSinceShown;
    QElapsedTimer FSinceRequest;
    size_t FLength = 0;
    bool FPending = false;
    bool FHeld = false;      // the pending update empties the box and waits for the next block
    QString FShown;          // what the last update put into the box
    int FShownRevision = -1; // the document's revision after it; any edit changes it
};
