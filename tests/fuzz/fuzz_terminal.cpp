// The console's decoder and emulation over any bytes, fed whole and cut into two reads at a
// place the input chooses, in either encoding:
// - the screen and the scrollback hold the same text either way (the decoder keeps a split
//   character whole, libvterm keeps a split sequence), unless the second piece starts with a
//   character of no width: libvterm 0.1.4 joins such a character to the one before only within
//   one write when that one filled the row's last cell;
// - the scrollback never passes its bound, and every line reads back as valid UTF-8.
#include "TermEmulatorUnit.h"

#include <QChar>
#include <QList>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

constexpr int Rows = 6;
constexpr int Cols = 20;

std::string AllText(const TTermEmulator& Term) {
    std::string Text;
    for (int64_t Line = 0; Line < Term.LineCount(); ++Line) {
        const std::string Row = Term.LineText(Line);
        // Every line is well-formed UTF-8.
        for (size_t Pos = 0; Pos < Row.size();) {
            const auto Lead = static_cast<unsigned char>(Row[Pos]);
            const size_t Length = Lead < 0x80 ? 1 : Lead < 0xE0 ? 2 : Lead < 0xF0 ? 3 : 4;
            if (Lead >= 0x80 && Lead < 0xC2)
                std::abort();
            for (size_t More = 1; More < Length; ++More) {
                if (Pos + More >= Row.size() ||
                    (static_cast<unsigned char>(Row[Pos + More]) & 0xC0) != 0x80)
                    std::abort();
            }
            Pos += Length;
        }
        Text += Row + "\n";
    }
    return Text;
}

// Whether the text of Second, decoded after First, starts with a character of no width (a
// combining mark, a format character, a Hangul vowel or final).
bool StartsWithoutWidth(TTermEncoding Encoding, std::string_view First, std::string_view Second) {
    TTermDecoder Decoder;
    Decoder.SetEncoding(Encoding);
    std::string Text;
    Decoder.Decode(First, Text);
    Text.clear();
    Decoder.Decode(Second, Text);
    if (Text.empty())
        return false;
    const QString Chars = QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
    const char32_t Code = Chars.toUcs4().value(0);
    const QChar::Category Category = QChar::category(Code);
    return Category == QChar::Mark_NonSpacing || Category == QChar::Mark_Enclosing ||
           Category == QChar::Mark_SpacingCombining || Category == QChar::Other_Format ||
           (Code >= 0x1160 && Code <= 0x11FF);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    if (Size < 2)
        return 0;
    const auto Encoding = (Data[0] & 1) != 0 ? TTermEncoding::Utf8 : TTermEncoding::Gbk;
    const std::string Bytes(reinterpret_cast<const char*>(Data + 2), Size - 2);
    const size_t Cut = Bytes.empty() ? 0 : Data[1] % (Bytes.size() + 1);
    TTermEmulator Whole(Rows, Cols);
    TTermEmulator Pieces(Rows, Cols);
    for (TTermEmulator* Term : {&Whole, &Pieces}) {
        Term->SetEncoding(Encoding);
        Term->SetScrollbackLimit(TTermEmulator::LeastScrollback);
        Term->OnOutput = [](std::string_view) {};
    }
    Whole.Feed(Bytes, 1);
    Pieces.Feed(std::string_view(Bytes).substr(0, Cut), 1);
    Pieces.Feed(std::string_view(Bytes).substr(Cut), 1);
    if (Whole.ScrollbackRows() > TTermEmulator::LeastScrollback)
        std::abort();
    const std::string_view View(Bytes);
    const bool Joined = StartsWithoutWidth(Encoding, View.substr(0, Cut), View.substr(Cut));
    if (AllText(Whole) != AllText(Pieces) && !Joined)
        std::abort();
    return 0;
}
