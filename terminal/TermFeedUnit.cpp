#include "TermFeedUnit.h"

#include <QMetaObject>
#include <QTimer>

TTermFeed::TTermFeed(TTermEmulator& Term, QObject* Parent)
    : QObject(Parent), FTerm(Term), tmrLook(new QTimer(this)), FTap([this] {
          QMetaObject::invokeMethod(
              this, [this] { Look(); }, Qt::QueuedConnection);
      }) {
    tmrLook->setSingleShot(true);
    tmrLook->setInterval(LookMs);
    connect(tmrLook, &QTimer::timeout, this, [this] { Look(); });
    FTap.Listen(true);
}

// The tap stops listening before the object goes, so no wake is posted after; one posted before
// is dropped with the object by Qt.
TTermFeed::~TTermFeed() {
    FTap.Listen(false);
}

void TTermFeed::SetHeld(bool Held) {
    if (Held == FHeld)
        return;
    Drain(); // what came before the hold still shows
    FHeld = Held;
}

void TTermFeed::Drain() {
    Feed(FTap.Take());
    tmrLook->stop();
}

// Bytes came: they are fed, and the tap holds its wake while the timer looks again shortly. A
// look that finds nothing lets the next read wake the feed (and feeds what came meanwhile).
void TTermFeed::Look() {
    TTapBatch Batch = FTap.Take(true);
    if (Batch.Bytes.empty() && Batch.Dropped == 0) {
        Feed(FTap.Take());
        return;
    }
    Feed(Batch);
    tmrLook->start();
}

void TTermFeed::Feed(const TTapBatch& Batch) {
    FDropped += Batch.Dropped;
    if (FHeld || Batch.Bytes.empty())
        return;
    const std::string_view Bytes(Batch.Bytes);
    for (size_t Index = 0; Index < Batch.Pieces.size(); ++Index) {
        const size_t Start = Batch.Pieces[Index].Offset;
        const size_t End =
            Index + 1 < Batch.Pieces.size() ? Batch.Pieces[Index + 1].Offset : Bytes.size();
        FTerm.Feed(Bytes.substr(Start, End - Start), Batch.Pieces[Index].When.RealNs);
    }
    if (OnFed)
        OnFed();
}
