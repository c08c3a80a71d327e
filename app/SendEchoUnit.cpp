/*
 * Turns text into comma-separated form: it is cut at spaces and line breaks outside quotes, and
 * the pieces are joined again, quoted where needed. For example, a "b c" gives the pieces a and "b
 * c", quotes kept, and the result a,"""b c""".
 */
#include "SendEchoUnit.h"

namespace {

bool IsPieceSeparator(char C) {
    return C == ' ' || C == '\r' || C == '\n';
}

bool IsQuote(char C) {
    return C == '\'' || C == '"';
}

// A tab forces quoting although it does not separate pieces; a single quote or a zero byte does
// not.
bool NeedsQuoting(const std::string& Piece) {
    for (char C : Piece) {
        const auto Code = static_cast<unsigned char>(C);
        if ((Code >= 1 && Code <= 32) || C == ',' || C == '"')
            return true;
    }
    return false;
}

std::string Quoted(const std::string& Piece) {
    std::string Result = "\"";
    for (char C : Piece) {
        if (C == '"')
            Result += '"';
        Result += C;
    }
    Result += '"';
    return Result;
}

} // namespace

std::vector<std::string> SplitSendPieces(const std::string& Text) {
    std::vector<std::string> Pieces;
    std::string Current;
    char OpenQuote = 0;
    for (char C : Text) {
        // Only the quote character that opened the run ends it, so "it's" stays whole; an unclosed
        // quote takes in the rest of the text.
        if (OpenQuote != 0) {
            Current += C;
            if (C == OpenQuote)
                OpenQuote = 0;
            continue;
        }
        if (IsPieceSeparator(C)) {
            if (!Current.empty())
                Pieces.push_back(std::move(Current));
            // The move leaves Current with unspecified content, so it is emptied before the next
            // piece.
            Current.clear();
            continue;
        }
        if (IsQuote(C))
            OpenQuote = C;
        Current += C;
    }
    if (!Current.empty())
        Pieces.push_back(std::move(Current));
    return Pieces;
}

std::string JoinSendPieces(const std::vector<std::string>& Pieces) {
    std::string Result;
    for (size_t I = 0; I < Pieces.size(); ++I) {
        if (I > 0)
            Result += ',';
        Result += NeedsQuoting(Pieces[I]) ? Quoted(Pieces[I]) : Pieces[I];
    }
    return Result;
}

std::string SendEchoText(const std::string& Text) {
    return JoinSendPieces(SplitSendPieces(Text));
}
