#include "TermFeedUnit.h"

#include <QMetaObject>

TTermFeed::TTermFeed(TTermEmulator& Term, QObject* Parent)
    : QObject(Parent), FTerm(Term), FTap([this] {
          QMetaObject::invokeMethod(
              this, [this] { Drain(); }, Qt::QueuedConnection);
      }) {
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
    TTapBatch Batch = FTap.Take();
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
