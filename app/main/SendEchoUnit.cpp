/*
 * Cuts the text of a send into pieces and writes them joined with commas, quoting those that need
 * it. ForEachPiece is the one scanner: SplitSendPieces collects its views as strings, while
 * SendEchoText writes each view straight into the result. Both ways of joining go through
 * AppendPiece, which keeps the one-pass echo equal to joining the split pieces.
 */
#include "SendEchoUnit.h"

#include <string_view>

namespace {

bool IsPieceSeparator(char C) {
    return C == ' ' || C == '\r' || C == '\n';
}

bool IsQuote(char C) {
    return C == '\'' || C == '"';
}

bool NeedsQuoting(std::string_view Piece) {
    for (char C : Piece) {
        const auto Code = static_cast<unsigned char>(C);
        if ((Code >= 1 && Code <= 32) || C == ',' || C == '"')
            return true;
    }
    return false;
}

void AppendQuoted(std::string& Result, std::string_view Piece) {
    Result += '"';
    for (char C : Piece) {
        // A piece typed as "a b", quotes included, comes out as """a b""".
        if (C == '"')
            Result += '"';
        Result += C;
    }
    Result += '"';
}

void AppendPiece(std::string& Result, std::string_view Piece) {
    if (NeedsQuoting(Piece))
        AppendQuoted(Result, Piece);
    else
        Result += Piece;
}

// Calls Visit with each piece of Text, in order, as a view into Text: a large send box is cut
// without a string per piece.
template <typename TVisit> void ForEachPiece(std::string_view Text, TVisit Visit) {
    size_t Start = 0;
    bool InPiece = false;
    char OpenQuote = 0;
    for (size_t Pos = 0; Pos < Text.size(); ++Pos) {
        const char C = Text[Pos];
        if (OpenQuote != 0) {
            // Only the quote that opened the stretch closes it, so a double quote between single
            // quotes is plain text.
            if (C == OpenQuote)
                OpenQuote = 0;
            continue;
        }
        if (IsPieceSeparator(C)) {
            if (InPiece)
                Visit(Text.substr(Start, Pos - Start));
            InPiece = false;
            continue;
        }
        if (!InPiece) {
            Start = Pos;
            InPiece = true;
        }
        if (IsQuote(C))
            OpenQuote = C;
    }
    // A last piece with no separator behind it, or with a quote that never closes, runs to the end
    // of the text.
    if (InPiece)
        Visit(Text.substr(Start));
}

} // namespace

std::vector<std::string> SplitSendPieces(const std::string& Text) {
    std::vector<std::string> Pieces;
    ForEachPiece(Text, [&Pieces](std::string_view Piece) { Pieces.emplace_back(Piece); });
    return Pieces;
}

std::string JoinSendPieces(const std::vector<std::string>& Pieces) {
    std::string Result;
    for (size_t I = 0; I < Pieces.size(); ++I) {
        if (I > 0)
            Result += ',';
        AppendPiece(Result, Pieces[I]);
    }
    return Result;
}

std::string SendEchoText(const std::string& Text) {
    std::string Result;
    Result.reserve(Text.size() + Text.size() / 2);
    bool First = true;
    ForEachPiece(Text, [&](std::string_view Piece) {
        if (!First)
            Result += ',';
        First = false;
        AppendPiece(Result, Piece);
    });
    return Result;
}
