/*
 * Keeps received frames as one run of bytes beside a list of frame lengths, so a text search can
 * cross frame borders and a frame can still be cut out whole. The lengths add up to the byte
 * count, and each removal goes through one helper that keeps both in step with the saved search
 * position.
 */
#include "ScriptInboxUnit.h"

#include "HexPatternUnit.h"

#include <algorithm>

void TScriptInbox::Add(std::string Frame) {
    if (Frame.empty())
        return;
    FFrames.push_back(Frame.size());
    FText += Frame;
    // The newest frame stays even when it alone exceeds the limit.
    while (FText.size() > MostBytes && FFrames.size() > 1)
        TakeFront(1);
}

std::optional<std::string> TScriptInbox::TakeText(std::string_view Text) {
    if (FFrames.empty())
        return std::nullopt;
    size_t From = 0;
    if (FScannedFor == Text)
        From = FScanned;
    const size_t Found = Text.empty() ? 0 : FText.find(Text, From);
    if (Found == std::string::npos) {
        FScannedFor.assign(Text);
        // A later frame may complete an occurrence that starts in the bytes held now.
        FScanned = FText.size() >= Text.size() ? FText.size() - Text.size() + 1 : 0;
        return std::nullopt;
    }
    // An empty Text counts as ending at byte 1, so it takes the oldest frame. With frames of 3 and
    // 4 bytes and a match ending at 5, both go and the second is returned.
    const size_t End = Found + std::max<size_t>(Text.size(), 1);
    size_t Count = 0;
    size_t FrameEnd = 0;
    while (FrameEnd < End)
        FrameEnd += FFrames[Count++];
    std::string Frame = FText.substr(FrameEnd - FFrames[Count - 1], FFrames[Count - 1]);
    TakeFront(Count);
    return Frame;
}

std::optional<std::string> TScriptInbox::TakeMatching(const std::vector<int>& Pattern) {
    size_t Start = 0;
    for (size_t Index = 0; Index < FFrames.size(); ++Index) {
        const std::string_view Frame = std::string_view(FText).substr(Start, FFrames[Index]);
        if (MatchesHexPattern(Frame, Pattern)) {
            // Copied first, since the view points into the bytes that TakeFront erases.
            std::string Taken(Frame);
            TakeFront(Index + 1);
            return Taken;
        }
        Start += FFrames[Index];
    }
    TakeFront(FFrames.size());
    return std::nullopt;
}

std::optional<std::string> TScriptInbox::TakeNext() {
    if (FFrames.empty())
        return std::nullopt;
    std::string Frame = FText.substr(0, FFrames.front());
    TakeFront(1);
    return Frame;
}

void TScriptInbox::Clear() {
    TakeFront(FFrames.size());
}

void TScriptInbox::TakeFront(size_t Count) {
    size_t Bytes = 0;
    for (size_t Index = 0; Index < Count; ++Index)
        Bytes += FFrames[Index];
    FFrames.erase(FFrames.begin(), FFrames.begin() + static_cast<std::ptrdiff_t>(Count));
    FText.erase(0, Bytes);
    FScanned = FScanned > Bytes ? FScanned - Bytes : 0;
}
