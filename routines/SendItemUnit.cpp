/*
 * Turns a prepared send into the bytes that go out. SendItemBytes is where the steps meet: hex
 * data goes through HexToBytes, character data through UnescapeText, and either result passes to
 * AppendSendCheck, so a checksum covers the converted bytes and not the typed text. A bad escape
 * is raised deep inside TakeEscape, which knows nothing of the item; SendItemBytes catches it and
 * raises it again with the item's number and name. Messages and captions are converted from UTF-8
 * to GBK before item text is joined to them, because that text is GBK already.
 */
#include "SendItemUnit.h"

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "SysMethodUnit.h"

#include <QCoreApplication>

#include <string_view>

namespace {

[[noreturn]] void ThrowBadEscape(std::string_view Text, size_t Backslash, size_t Length) {
    const std::string Escape(Text.substr(Backslash, Length));
    throw EEscapeError(
        Utf8ToGbk(QCoreApplication::translate("SendItem", "无效的转义 ").toStdString()) + Escape,
        Escape);
}

// The escape whose backslash is at Pos: its byte, with Pos moved past it.
uint8_t TakeEscape(std::string_view Text, size_t& Pos) {
    const size_t Backslash = Pos++;
    // A backslash that ends the text has nothing to show after it, so the message carries the
    // backslash alone.
    if (Pos >= Text.size())
        ThrowBadEscape(Text, Backslash, 1);
    switch (Text[Pos]) {
    case 'r':
        ++Pos;
        return '\r';
    case 'n':
        ++Pos;
        return '\n';
    case 't':
        ++Pos;
        return '\t';
    case '\\':
        ++Pos;
        return '\\';
    case 'x': {
        // Each digit has its own bounds test, so a text ending in "\x" or "\x4" gives -1 instead
        // of a read past the end. "\x4F" gives 4 and 15, which is 4 * 16 + 15 = 79.
        const int High = Pos + 1 < Text.size() ? HexDigitValue(Text[Pos + 1]) : -1;
        const int Low = Pos + 2 < Text.size() ? HexDigitValue(Text[Pos + 2]) : -1;
        if (High < 0 || Low < 0) {
            // Show the \x and what stands where its digits should be.
            size_t End = Pos + 1;
            // Steps by whole characters, so the reported escape does not end in half of a
            // double-byte character.
            for (int Digit = 0; Digit < 2 && End < Text.size(); ++Digit)
                End += GbkCharLength(Text, End);
            ThrowBadEscape(Text, Backslash, End - Backslash);
        }
        // Pos still stands on the 'x' here: three steps pass it and both digits.
        Pos += 3;
        return static_cast<uint8_t>(High * 16 + Low);
    }
    default:
        ThrowBadEscape(Text, Backslash, 1 + GbkCharLength(Text, Pos));
    }
}

// Indexed by the value of TSendCheck, so the order must follow the enumeration. The captions do
// not go through translate: they stay the same in every interface language.
const char* const CheckCaptions[] = {"无", "校验和", "CRC16"};

} // namespace

std::string SendCheckCaption(TSendCheck Check) {
    return Utf8ToGbk(CheckCaptions[static_cast<size_t>(Check)]);
}

// Compares GBK bytes exactly, and leaves Check as it was when nothing matches.
bool SendCheckFromCaption(const std::string& Caption, TSendCheck& Check) {
    for (TSendCheck Each : {TSendCheck::None, TSendCheck::Sum, TSendCheck::Crc16}) {
        if (Caption == SendCheckCaption(Each)) {
            Check = Each;
            return true;
        }
    }
    return false;
}

TBytes UnescapeText(const std::string& Text) {
    const std::string_view View(Text);
    TBytes Bytes;
    // Enough for any text: an escape turns two or four characters into one byte, and everything
    // else is copied one to one.
    Bytes.reserve(View.size());
    size_t Pos = 0;
    while (Pos < View.size()) {
        if (View[Pos] == '\\') {
            Bytes.push_back(TakeEscape(View, Pos));
            continue;
        }
        // A double-byte character is copied whole: its trail byte may be a backslash.
        const size_t Length = GbkCharLength(View, Pos);
        Bytes.insert(Bytes.end(), View.begin() + static_cast<ptrdiff_t>(Pos),
                     View.begin() + static_cast<ptrdiff_t>(Pos + Length));
        Pos += Length;
    }
    return Bytes;
}

TBytes AppendSendCheck(TBytes Data, TSendCheck Check) {
    // Empty data gives Last = -1, an empty range: the sum is then 0 and the CRC keeps its start
    // value, so 00 or FF FF is still appended. For the bytes FF 02, Last is 1 and the sum wraps to
    // 01.
    const int32_t Last = static_cast<int32_t>(Data.size()) - 1;
    switch (Check) {
    case TSendCheck::None:
        break;
    case TSendCheck::Sum:
        Data.push_back(TSysMethod::CalcSum(Data, 0, Last));
        break;
    case TSendCheck::Crc16: {
        // Low byte first, as a Modbus frame carries it.
        const TBytes Crc = TSysMethod::CalcCRC16(Data, 0, Last);
        Data.push_back(Crc.at(1));
        Data.push_back(Crc.at(0));
        break;
    }
    }
    return Data;
}

TBytes SendItemBytes(const TSendItem& Item, size_t Number) {
    if (Item.Hex)
        return AppendSendCheck(HexToBytes(Item.Data), Item.Check);
    try {
        return AppendSendCheck(UnescapeText(Item.Data), Item.Check);
    } catch (const EEscapeError& Error) {
        const auto Gbk = [](const char* Source) {
            return Utf8ToGbk(QCoreApplication::translate("SendItem", Source).toStdString());
        };
        std::string Where = Utf8ToGbk(QCoreApplication::translate("SendItem", "第%1条")
                                          .arg(static_cast<qulonglong>(Number))
                                          .toStdString());
        if (!Item.Name.empty())
            Where += Utf8ToGbk("“") + Item.Name + Utf8ToGbk("”");
        // BadEscape is handed on unchanged, so a catcher still gets the bare escape beside the
        // longer message.
        throw EEscapeError(Where + Gbk(QT_TRANSLATE_NOOP("SendItem", "：")) + Error.what(),
                           Error.BadEscape);
    }
}
