#pragma once
// The received frames a script has not taken yet, as the traffic record cut them. expect looks
// for text across them, expecthex for a whole frame, recv takes the next one; each takes the
// frames up to the one it returns. Bounded: beyond MostBytes the oldest frames go.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TScriptInbox {
public:
    static constexpr size_t MostBytes = size_t{1} << 20;

    void Add(std::string Frame);
    // The frame whose bytes complete the first occurrence of Text in the characters held (Text
    // may span frames); that frame and those before it are taken.
    std::optional<std::string> TakeText(std::string_view Text);
    // The first frame that matches Pattern (HexPatternUnit) whole; the frames before it, which
    // did not, are taken with it.
    std::optional<std::string> TakeMatching(const std::vector<int>& Pattern);
    std::optional<std::string> TakeNext();
    void Clear();

    bool Empty() const { return FFrames.empty(); }
    size_t Bytes() const { return FText.size(); }

private:
    void TakeFront(size_t Count);

    std::deque<size_t> FFrames; // each frame's length, oldest first
    std::string FText;          // the frames' bytes, one after another
    // Where the last TakeText of FScannedFor found nothing: the next one searches on from there.
    std::string FScannedFor;
    size_t FScanned = 0;
};
