// The echo of a hexadecimal send, for any text:
// - the pieces are the text's bytes in order, less the separators that stood outside quotes;
// - no piece is empty, and none holds a separator outside its quoted stretches;
// - the joined echo reads back (comma-separated, double-quoted fields with doubled quotes) to
//   exactly the pieces;
// - for plain hex text (digits, blanks, line breaks) the echo shows what is sent: one piece per
//   byte of HexToBytes, and the byte is the piece's low 8 bits.
#include "ConvertUnit.h"
#include "SendEchoUnit.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool IsSeparator(char C) {
    return C == ' ' || C == '\r' || C == '\n';
}

bool IsQuote(char C) {
    return C == '\'' || C == '"';
}

// Every byte of the text is either in a piece, in order, or a separator outside quotes.
void CheckPiecesCoverTheText(const std::string& Text, const std::vector<std::string>& Pieces) {
    size_t Pos = 0;
    for (const std::string& Piece : Pieces) {
        if (Piece.empty())
            abort();
        while (Pos < Text.size() && IsSeparator(Text[Pos]))
            ++Pos;
        if (Text.compare(Pos, Piece.size(), Piece) != 0)
            abort();
        Pos += Piece.size();
        // A piece ends at a separator or the end of the text, unless a quote is still open.
        char Open = 0;
        for (char C : Piece) {
            if (Open == 0 && IsSeparator(C))
                abort();
            if (Open == 0 && IsQuote(C))
                Open = C;
            else if (C == Open)
                Open = 0;
        }
        const bool AtEnd = Pos == Text.size();
        if (Open != 0 ? !AtEnd : !AtEnd && !IsSeparator(Text[Pos]))
            abort();
    }
    while (Pos < Text.size() && IsSeparator(Text[Pos]))
        ++Pos;
    if (Pos != Text.size())
        abort();
}

// Reads a comma-separated line back into its fields.
std::vector<std::string> ReadFields(const std::string& Line) {
    std::vector<std::string> Fields;
    if (Line.empty())
        return Fields;
    size_t Pos = 0;
    for (;;) {
        std::string Field;
        if (Pos < Line.size() && Line[Pos] == '"') {
            ++Pos;
            for (;;) {
                if (Pos >= Line.size())
                    abort(); // a quoted field is always closed
                if (Line[Pos] == '"' && Pos + 1 < Line.size() && Line[Pos + 1] == '"') {
                    Field += '"';
                    Pos += 2;
                } else if (Line[Pos] == '"') {
                    ++Pos;
                    break;
                } else {
                    Field += Line[Pos++];
                }
            }
        } else {
            const size_t Comma = Line.find(',', Pos);
            const size_t End = Comma == std::string::npos ? Line.size() : Comma;
            Field = Line.substr(Pos, End - Pos);
            if (Field.find('"') != std::string::npos)
                abort(); // a piece with a double quote is always quoted
            Pos = End;
        }
        Fields.push_back(std::move(Field));
        if (Pos == Line.size())
            return Fields;
        if (Line[Pos] != ',')
            abort();
        ++Pos;
    }
}

bool IsPlainHexText(const std::string& Text) {
    for (char C : Text) {
        const bool Digit =
            (C >= '0' && C <= '9') || (C >= 'a' && C <= 'f') || (C >= 'A' && C <= 'F');
        if (!Digit && !IsSeparator(C))
            return false;
    }
    return true;
}

uint8_t LowByteOf(const std::string& Piece) {
    const std::string Last = Piece.size() > 2 ? Piece.substr(Piece.size() - 2) : Piece;
    return static_cast<uint8_t>(std::stoul(Last, nullptr, 16));
}

void CheckEchoShowsTheBytes(const std::string& Text, const std::vector<std::string>& Pieces) {
    TBytes Bytes;
    try {
        Bytes = HexToBytes(Text);
    } catch (const EConvertError&) {
        return; // a value above 32 bits: nothing is sent, and no echo is shown
    }
    if (Bytes.size() != Pieces.size())
        abort();
    for (size_t I = 0; I < Pieces.size(); ++I)
        if (Bytes[I] != LowByteOf(Pieces[I]))
            abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    const std::vector<std::string> Pieces = SplitSendPieces(Text);
    CheckPiecesCoverTheText(Text, Pieces);
    const std::string Echo = JoinSendPieces(Pieces);
    if (Echo != SendEchoText(Text))
        abort();
    if (ReadFields(Echo) != Pieces)
        abort();
    if (IsPlainHexText(Text))
        CheckEchoShowsTheBytes(Text, Pieces);
    return 0;
}
