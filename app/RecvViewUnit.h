#pragma once
// What the receive box shows. Blocks can arrive far faster than anyone can read them, and
// laying the text out is the costly part of receiving, so the box is brought up to date at
// most once a frame: a request made while the box was updated less than a frame ago waits for
// the rest of that frame, and later requests only change what it will show. A request after a
// quiet spell is carried out as soon as the window has handled the blocks waiting for it.
// Whenever nothing is pending the box shows exactly what the last request asked for.
//
// The box stays editable, and what the user does to it acts on the text the rules say it
// shows: a pending update is carried out before the box takes a key, a click or a drop.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <string>

class QPlainTextEdit;

class TRecvView : public QObject {
public:
    // Text: the received text the requests refer to (the window's RecvText), which only grows
    // between requests or is emptied before a request for nothing.
    TRecvView(QPlainTextEdit* Box, const std::string& Text, QObject* Parent);

    // The box is to show the first Length bytes of Text, up to its first zero byte, scrolled
    // to the end. Length 0 empties it.
    void ShowPrefix(size_t Length);
    // Empties the box at once; nothing stays pending.
    void Clear();
    // Carries out a pending update now.
    void Flush();
    bool Pending() const { return FPending; }

    // Shortest time between two updates of the box, in milliseconds.
    static constexpr int FrameMs = 16;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ShowNow();

    QPlainTextEdit* FBox;
    const std::string& FText;
    QTimer FTimer;
    QElapsedTimer FSinceShown;
    size_t FLength = 0;
    bool FPending = false;
};
