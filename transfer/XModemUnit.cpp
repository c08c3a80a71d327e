/*
 * Sends and receives files block by block as two state machines driven from outside, where FStep
 * says what the next byte means. Start comes first, as it sets the deadline Poll compares with
 * Now; Input then takes bytes one at a time and Poll acts on silence. The sender keeps its last
 * packet in FPacket until it is answered, so a NAK or a timeout can repeat the same bytes. The
 * receiver gathers a packet in FBlock, checks it whole, passes new data on and only then
 * acknowledges it.
 */
#include "XModemUnit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

using namespace TransferBytes;

namespace {
constexpr size_t ShortBlock = 128;
constexpr size_t LongBlock = 1024;
// Below this many bytes left, 128-byte blocks waste less than one padded 1024-byte block.
constexpr size_t LongBlockFrom = 7 * ShortBlock + 1;

// Asked for each data block. A YMODEM header does not come through here: SendHeader picks its
// block size by length.
bool UsesLongBlocks(TXModemKind Kind) {
    return Kind == TXModemKind::XModem1K || Kind == TXModemKind::YModem;
}
} // namespace

// ---------------------------------------------------------------- sender

TXModemSender::TXModemSender(TXModemKind Kind, ITransferSource& Source, TTransferTimeouts Timeouts)
    : FKind(Kind), FSource(Source), FTimeouts(Timeouts) {}

// False has two meanings: the source has no further file, or it threw and the transfer has already
// failed; Finished() tells them apart. FHaveFile keeps the answer for Go, which later chooses
// between a header and the empty end block.
bool TXModemSender::OpenNextFile() {
    std::string Name;
    try {
        FHaveFile = FSource.NextFile(Name, FSize, FModTime);
    } catch (const std::exception& Error) {
        FHaveFile = false;
        Emit(CancelSequence().data(), CancelSequence().size());
        Fail(TTransferFailure::FileError, Error.what());
    }
    FOffset = 0;
    FProgress.FileName = FHaveFile ? Name : std::string();
    FProgress.FileSize = FHaveFile ? FSize : -1;
    FProgress.FileDone = 0;
    return FHaveFile;
}

// No packet goes out yet, because the receiver speaks first. Having no file is no error for
// YMODEM, whose batch then ends with the empty block, but leaves XMODEM with nothing to send.
void TXModemSender::Start(TMs Now) {
    FGiveUp = Now + FTimeouts.StartTotal;
    FDeadline = FGiveUp;
    if (FKind == TXModemKind::YModem) {
        FStep = TStep::WaitHeaderGo;
        OpenNextFile();
        return;
    }
    FStep = TStep::WaitStart;
    if (!OpenNextFile() && !Finished())
        Fail(TTransferFailure::FileError, "无法读取文件");
}

void TXModemSender::Input(const uint8_t* Data, size_t Length, TMs Now) {
    for (size_t I = 0; I < Length && !Finished(); ++I)
        Answer(Data[I], Now);
}

void TXModemSender::Answer(uint8_t Byte, TMs Now) {
    if (Byte == CAN) {
        // One CAN may be line noise, so only two in a row count as a cancel; another byte in
        // between sets the count back to zero.
        if (++FCans >= 2)
            Fail(TTransferFailure::PeerCancelled);
        return;
    }
    FCans = 0;
    switch (FStep) {
    case TStep::WaitStart:
    case TStep::WaitHeaderGo:
    case TStep::WaitDataGo:
        if (Byte == CRCSTART || Byte == NAK)
            Go(Byte, Now);
        break;
    case TStep::WaitHeaderAck:
        if (Byte == ACK) {
            Note("块 0 已确认");
            // The ACK alone does not release the data: the receiver follows it with a start byte,
            // and Go sends block 1 on that.
            FStep = TStep::WaitDataGo;
            FTries = 0;
            FDeadline = Now + FTimeouts.BlockAnswer;
        } else if (Byte == NAK)
            Resend(Now, true);
        break;
    case TStep::WaitBlockAck:
        if (Byte == ACK) {
            // The offset moves only on an ACK, so it marks where the next read begins. The block
            // number cannot serve for that: it is one byte and wraps from 255 to 0.
            FOffset += static_cast<int64_t>(FBlockData);
            FProgress.FileDone = FOffset;
            FProgress.TotalDone += static_cast<int64_t>(FBlockData);
            Note("块 " + std::to_string(FNumber) + " 已确认");
            FNumber = static_cast<uint8_t>(FNumber + 1);
            FTries = 0;
            SendNextData(Now);
        } else if (Byte == NAK)
            Resend(Now, true);
        break;
    case TStep::WaitEotAck:
        if (Byte == ACK)
            FileSent(Now);
        else if (Byte == NAK)
            Resend(Now, FTries > 0); // the first NAK is the receiver's check, not an error
        break;
    case TStep::WaitEndAck:
        if (Byte == ACK) {
            Note("批次结束已确认");
            Succeed();
        } else if (Byte == NAK)
            Resend(Now, true);
        break;
    }
}

void TXModemSender::Go(uint8_t Byte, TMs Now) {
    // Each start byte settles the check anew, and this must come before a packet is built, since
    // BuildPacket reads FCrc to choose the trailer.
    FCrc = Byte == CRCSTART;
    FTries = 0;
    switch (FStep) {
    case TStep::WaitStart:
        FNumber = 1;
        SendNextData(Now);
        break;
    case TStep::WaitHeaderGo:
        if (FHaveFile)
            SendHeader(Now);
        else
            SendEndBlock(Now);
        break;
    case TStep::WaitDataGo:
        FNumber = 1;
        SendNextData(Now);
        break;
    default:
        break;
    }
}

// The info is the name, a zero byte, the size in decimal and, if known, the modification time in
// octal. The rest of the block is filled with zeros, and the + 1 in the length checks keeps room
// for at least one. For "a.bin" with 1100 bytes and no time, that is 5 + 1 + 4 = 10 bytes, so a
// 128-byte block will do.
void TXModemSender::SendHeader(TMs Now) {
    std::string Info = FProgress.FileName;
    Info.push_back('\0');
    Info += std::to_string(FSize);
    if (FModTime > 0) {
        char Octal[32];
        std::snprintf(Octal, sizeof Octal, " %llo", static_cast<unsigned long long>(FModTime));
        Info += Octal;
    }
    const bool Long = Info.size() + 1 > ShortBlock;
    if (Info.size() + 1 > LongBlock) {
        Fail(TTransferFailure::FileError, "文件名不可用");
        return;
    }
    BuildPacket(0, reinterpret_cast<const uint8_t*>(Info.data()), Info.size(), Long, 0);
    FBlockData = 0;
    FStep = TStep::WaitHeaderAck;
    Note("块 0 " + FProgress.FileName + " " + std::to_string(FSize) + " 字节");
    SendPacket(Now);
}

void TXModemSender::SendEndBlock(TMs Now) {
    BuildPacket(0, nullptr, 0, false, 0);
    FBlockData = 0;
    FStep = TStep::WaitEndAck;
    Note("批次结束块 0");
    SendPacket(Now);
}

// Sends the block at FOffset, or EOT when nothing is left; an empty file therefore goes straight
// to EOT. With 1100 bytes, CRC and a 1K kind, 1100 is at least 897, so 1024 bytes go in a long
// block; the 76 left go in a short one with 52 bytes of SUB. A receiver that asked for checksums
// gets short blocks only.
void TXModemSender::SendNextData(TMs Now) {
    const int64_t Left = FSize - FOffset;
    if (Left <= 0) {
        FPacket.assign(1, EOT);
        FBlockData = 0;
        FStep = TStep::WaitEotAck;
        Note("EOT");
        SendPacket(Now);
        return;
    }
    const bool Long = FCrc && UsesLongBlocks(FKind) && Left >= static_cast<int64_t>(LongBlockFrom);
    const size_t Want = std::min(static_cast<size_t>(Left), Long ? LongBlock : ShortBlock);
    uint8_t Data[LongBlock];
    size_t Got = 0;
    try {
        Got = FSource.Read(FOffset, Data, Want);
    } catch (const std::exception& Error) {
        Emit(CancelSequence().data(), CancelSequence().size());
        Fail(TTransferFailure::FileError, Error.what());
        return;
    }
    // Want never exceeds what the announced size leaves, so a short read means the source no
    // longer matches FSize. Padding the gap would pass SUB bytes off as file data.
    if (Got != Want) {
        Emit(CancelSequence().data(), CancelSequence().size());
        Fail(TTransferFailure::FileError, "无法读取文件");
        return;
    }
    BuildPacket(FNumber, Data, Got, Long, SUB);
    FBlockData = Got;
    FStep = TStep::WaitBlockAck;
    Note("块 " + std::to_string(FNumber) + " " + std::to_string(Got) + " 字节");
    SendPacket(Now);
}

void TXModemSender::BuildPacket(uint8_t Number, const uint8_t* Data, size_t Length, bool Long,
                                uint8_t Pad) {
    const size_t Size = Long ? LongBlock : ShortBlock;
    // Filling the whole packet with Pad first means only the real data needs copying. The check
    // below covers the padding too, as the receiver computes it over the full block. A short block
    // comes to 133 bytes with CRC and 132 with a checksum.
    FPacket.assign(3 + Size, Pad);
    FPacket[0] = Long ? STX : SOH;
    FPacket[1] = Number;
    FPacket[2] = static_cast<uint8_t>(0xFF - Number);
    if (Length > 0)
        std::memcpy(FPacket.data() + 3, Data, Length);
    if (FCrc) {
        const uint16_t Crc = Crc16Xmodem(FPacket.data() + 3, Size);
        FPacket.push_back(static_cast<uint8_t>(Crc >> 8));
        FPacket.push_back(static_cast<uint8_t>(Crc & 0xFF));
    } else
        FPacket.push_back(XmodemChecksum(FPacket.data() + 3, Size));
}

void TXModemSender::SendPacket(TMs Now) {
    Emit(FPacket.data(), FPacket.size());
    FDeadline = Now + FTimeouts.BlockAnswer;
}

// An uncounted resend stays out of the Retries shown to the user but still raises FTries. That is
// how the second NAK to an EOT comes to be counted, and why the limit holds either way.
void TXModemSender::Resend(TMs Now, bool Counted) {
    if (Counted) {
        ++FProgress.Retries;
        Note("重发");
    }
    if (++FTries > FTimeouts.MostRetries) {
        Emit(CancelSequence().data(), CancelSequence().size());
        Fail(TTransferFailure::TooManyErrors);
        return;
    }
    SendPacket(Now);
}

void TXModemSender::FileSent(TMs Now) {
    ++FProgress.Files;
    Note("文件结束已确认");
    if (FKind != TXModemKind::YModem) {
        Succeed();
        return;
    }
    // When no file is left this only clears FHaveFile; the receiver's next start byte then makes
    // Go send the end block. Finished() is true here only if the source threw.
    OpenNextFile();
    if (Finished())
        return;
    FStep = TStep::WaitHeaderGo;
    FTries = 0;
    FDeadline = Now + FTimeouts.BlockAnswer;
}

void TXModemSender::Poll(TMs Now) {
    if (Finished() || FDeadline < 0 || Now < FDeadline)
        return;
    switch (FStep) {
    case TStep::WaitStart:
        Fail(TTransferFailure::NoStart);
        break;
    case TStep::WaitHeaderGo:
        // Before the first file, the deadline is the whole StartTotal, so one expiry ends the
        // transfer. Between files there is nothing to repeat, as the receiver speaks next, so the
        // wait itself is renewed up to the retry limit.
        if (FProgress.Files == 0)
            Fail(TTransferFailure::NoStart);
        else if (++FTries > FTimeouts.MostRetries)
            Fail(TTransferFailure::NoAnswer);
        else
            FDeadline = Now + FTimeouts.BlockAnswer;
        break;
    case TStep::WaitDataGo:
        // The 'C' after the header may have been lost: the header again makes the receiver
        // answer (it takes a repeated block 0 as a repeat).
        ++FProgress.Retries;
        if (++FTries > FTimeouts.MostRetries) {
            Emit(CancelSequence().data(), CancelSequence().size());
            Fail(TTransferFailure::NoAnswer);
        } else
            SendHeader(Now);
        break;
    default:
        ++FProgress.Retries;
        Note("超时");
        if (++FTries > FTimeouts.MostRetries) {
            Emit(CancelSequence().data(), CancelSequence().size());
            Fail(TTransferFailure::NoAnswer);
        } else
            SendPacket(Now);
        break;
    }
}

// ---------------------------------------------------------------- receiver

TXModemReceiver::TXModemReceiver(TXModemKind Kind, ITransferSink& Sink, std::string FileName,
                                 bool DropPadding, TTransferTimeouts Timeouts)
    : FKind(Kind), FSink(Sink), FFileName(std::move(FileName)),
      FDropPadding(DropPadding && Kind != TXModemKind::YModem), FTimeouts(Timeouts),
      FCrc(Kind != TXModemKind::XModem), FWantHeader(Kind == TXModemKind::YModem) {}

// XMODEM opens its file before asking the sender to begin, so data has somewhere to go. YMODEM
// must ask first, because the name comes in the header.
void TXModemReceiver::Start(TMs Now) {
    FGiveUp = Now + FTimeouts.StartTotal;
    if (FKind == TXModemKind::YModem) {
        SendStart(Now);
        return;
    }
    FProgress.FileName = FFileName;
    OpenFile(false, Now);
}

void TXModemReceiver::OpenFile(bool Overwrite, TMs Now) {
    switch (FSink.Open(FProgress.FileName, FSize, Overwrite)) {
    case TSinkOpen::Opened:
        FFileOpen = true;
        FileOpened(Now);
        break;
    case TSinkOpen::Exists:
        FStep = TStep::Deciding;
        FState = TTransferState::AwaitingDecision;
        FPendingName = FProgress.FileName;
        // A negative deadline makes Poll return at once, so no timeout runs while the decision is
        // pending.
        FDeadline = -1;
        break;
    case TSinkOpen::Failed:
        FailWithCancel(TTransferFailure::FileError, FSink.Error());
        break;
    }
}

// The file is ready: the sender may go on (its header is acknowledged) or begin.
void TXModemReceiver::FileOpened(TMs Now) {
    FExpected = 1;
    FEotOnce = false;
    FHeld.clear();
    if (FKind == TXModemKind::YModem) {
        Emit(ACK);
        AskNextBlock(CRCSTART, Now);
    } else
        SendStart(Now);
}

void TXModemReceiver::Decide(TSinkDecision Decision, TMs Now) {
    if (FStep != TStep::Deciding)
        return;
    FState = TTransferState::Running;
    FPendingName.clear();
    if (Decision == TSinkDecision::Overwrite) {
        OpenFile(true, Now);
        return;
    }
    if (FKind != TXModemKind::YModem) {
        Fail(TTransferFailure::Cancelled);
        return;
    }
    // YMODEM cannot skip a file: it comes and is thrown away.
    FDiscard = true;
    FileOpened(Now);
}

void TXModemReceiver::SendStart(TMs Now) {
    FStep = TStep::Starting;
    Emit(FCrc ? CRCSTART : NAK);
    // The cap wakes Poll at FGiveUp itself instead of up to one StartRepeat later.
    FDeadline = std::min(Now + FTimeouts.StartRepeat, FGiveUp);
}

void TXModemReceiver::AskNextBlock(uint8_t Byte, TMs Now) {
    Emit(Byte);
    WaitNextBlock(Now);
}

void TXModemReceiver::WaitNextBlock(TMs Now) {
    FStep = TStep::WaitBlock;
    FBlock.clear();
    FDeadline = Now + FTimeouts.BlockGap;
}

void TXModemReceiver::Input(const uint8_t* Data, size_t Length, TMs Now) {
    for (size_t I = 0; I < Length && !Finished(); ++I)
        TakeByte(Data[I], Now);
}

void TXModemReceiver::TakeByte(uint8_t Byte, TMs Now) {
    FLastByte = Now;
    switch (FStep) {
    case TStep::Starting:
    case TStep::WaitBlock:
        AtBlockStart(Byte, Now);
        break;
    case TStep::InBlock:
        FBlock.push_back(Byte);
        FDeadline = Now + FTimeouts.CharGap;
        // The first byte and FCrc, fixed at construction, give the full length, so the end is
        // found by counting. Bytes inside a block that look like CAN or EOT are plain data.
        if (FBlock.size() == PacketLength())
            BlockComplete(Now);
        break;
    case TStep::Purging:
        FDeadline = Now + FTimeouts.Purge;
        break;
    case TStep::Deciding:
        break; // the sender repeats its header until it is answered
    }
}

void TXModemReceiver::AtBlockStart(uint8_t Byte, TMs Now) {
    if (Byte == CAN) {
        if (++FCans >= 2) {
            if (FFileOpen)
                FSink.Abandon();
            FFileOpen = false;
            Fail(TTransferFailure::PeerCancelled);
        }
        return;
    }
    FCans = 0;
    if (Byte == SOH || Byte == STX) {
        FBlock.assign(1, Byte);
        FStep = TStep::InBlock;
        FDeadline = Now + FTimeouts.CharGap;
        return;
    }
    if (Byte == EOT && !FWantHeader) {
        EndOfFile(Now);
        return;
    }
    if (Byte == EOT && FProgress.Files > 0) {
        Emit(ACK); // the sender repeats the EOT whose ACK it lost
        return;
    }
    // Anything else between blocks is a block whose first byte was damaged or lost: its rest
    // is let pass, then the NAK asks for it again (rather than a wait of BlockGap).
    if (FStep == TStep::WaitBlock) {
        Note("块头损坏");
        Damaged(Now);
    }
}

size_t TXModemReceiver::PacketLength() const {
    const size_t Size = FBlock[0] == STX ? LongBlock : ShortBlock;
    return 3 + Size + (FCrc ? 2 : 1);
}

void TXModemReceiver::BlockComplete(TMs Now) {
    const uint8_t Number = FBlock[1];
    // Data points into FBlock, so it must be used before WaitNextBlock clears the buffer.
    const uint8_t* Data = FBlock.data() + 3;
    const size_t Size = FBlock.size() - 3 - (FCrc ? 2 : 1);
    // A number and its complement add up to 0xFF, as 1 and 0xFE do; a damaged number fails here
    // before the data is checked.
    bool Good = static_cast<uint8_t>(Number + FBlock[2]) == 0xFF;
    if (Good && FCrc) {
        const uint16_t Crc = Crc16Xmodem(Data, Size);
        Good = FBlock[3 + Size] == (Crc >> 8) && FBlock[4 + Size] == (Crc & 0xFF);
    } else if (Good)
        Good = FBlock[3 + Size] == XmodemChecksum(Data, Size);
    if (!Good) {
        Note("块损坏");
        Damaged(Now);
        return;
    }
    FErrors = 0;
    // A good block after a first EOT shows that the EOT was not the end, so the next one must be
    // confirmed afresh.
    FEotOnce = false;
    if (FWantHeader && Number == 0)
        HeaderBlock(Data, Size, Now);
    else
        DataBlock(Number, Data, Size, Now);
}

void TXModemReceiver::DataBlock(uint8_t Number, const uint8_t* Data, size_t Length, TMs Now) {
    if (Number == static_cast<uint8_t>(FExpected - 1)) {
        // Our ACK was lost and the sender repeats the block: answer again, keep nothing. A
        // repeated header also wants the 'C' that follows its ACK.
        ++FProgress.Retries;
        Note("重复块 " + std::to_string(Number));
        Emit(ACK);
        if (FKind == TXModemKind::YModem && Number == 0)
            AskNextBlock(CRCSTART, Now);
        else
            WaitNextBlock(Now);
        return;
    }
    if (Number != FExpected) {
        FailWithCancel(TTransferFailure::OutOfStep);
        return;
    }
    size_t Take = Length;
    // A known size cuts off the padding. With 1100 bytes, the first 1024-byte block is kept whole;
    // for the next block of 128, FSize - FileDone is 76, so 76 are kept. Blocks past the size give
    // zero, and an unknown size (-1) keeps everything.
    if (FSize >= 0)
        Take = static_cast<size_t>(std::min<int64_t>(
            static_cast<int64_t>(Length), std::max<int64_t>(0, FSize - FProgress.FileDone)));
    if (!Keep(Data, Take))
        return;
    Note("块 " + std::to_string(Number) + " " + std::to_string(Length) + " 字节");
    FExpected = static_cast<uint8_t>(FExpected + 1);
    Emit(ACK);
    WaitNextBlock(Now);
}

// Progress grows even for a skipped file, since its bytes still cross the line and DataBlock
// measures what remains by FileDone.
bool TXModemReceiver::Keep(const uint8_t* Data, size_t Length) {
    FProgress.FileDone += static_cast<int64_t>(Length);
    FProgress.TotalDone += static_cast<int64_t>(Length);
    if (FDiscard)
        return true;
    if (FDropPadding) {
        // The padding is known only at EOT: the last block waits here until the next one comes.
        if (!FlushHeld(false))
            return false;
        FHeld.assign(Data, Data + Length);
        return true;
    }
    if (Length > 0 && !FSink.Write(Data, Length)) {
        FailWithCancel(TTransferFailure::FileError, FSink.Error());
        return false;
    }
    return true;
}

// Only the last block is trimmed; earlier ones are written whole, as SUB in them may be data. If
// the last block holds 2 bytes and 126 SUB, 2 are written and 126 are taken back from the progress
// Keep had already counted.
bool TXModemReceiver::FlushHeld(bool Last) {
    size_t Length = FHeld.size();
    if (Last) {
        while (Length > 0 && FHeld[Length - 1] == SUB)
            --Length;
        const auto Dropped = static_cast<int64_t>(FHeld.size() - Length);
        FProgress.FileDone -= Dropped;
        FProgress.TotalDone -= Dropped;
    }
    if (Length > 0 && !FSink.Write(FHeld.data(), Length)) {
        FailWithCancel(TTransferFailure::FileError, FSink.Error());
        return false;
    }
    FHeld.clear();
    return true;
}

void TXModemReceiver::HeaderBlock(const uint8_t* Data, size_t Length, TMs Now) {
    const auto* End = Data + Length;
    const auto* NameEnd = std::find(Data, End, uint8_t{0});
    // An empty name is the end block of the batch, so no file is opened and the transfer succeeds.
    if (NameEnd == Data) {
        Emit(ACK);
        Note("批次结束");
        Succeed();
        return;
    }
    if (NameEnd == End) {
        FailWithCancel(TTransferFailure::BadHeader);
        return;
    }
    std::string Name(reinterpret_cast<const char*>(Data), static_cast<size_t>(NameEnd - Data));
    int64_t Size = -1;
    const auto* Digits = NameEnd + 1;
    if (Digits < End && *Digits >= '0' && *Digits <= '9') {
        Size = 0;
        for (; Digits < End && *Digits >= '0' && *Digits <= '9'; ++Digits) {
            // Testing before the multiplication keeps the sum in range: 2^50 times 10 plus 9 is
            // far below the limit of int64_t.
            if (Size > (int64_t{1} << 50)) {
                FailWithCancel(TTransferFailure::BadHeader);
                return;
            }
            Size = Size * 10 + (*Digits - '0');
        }
    }
    // From here a block 0 goes to DataBlock, where FExpected - 1 is 0 once the file is open, so a
    // repeated header is answered as a repeat and does not open the file twice.
    FWantHeader = false;
    FDiscard = false;
    FSize = Size;
    FProgress.FileName = Name;
    FProgress.FileSize = Size;
    FProgress.FileDone = 0;
    Note("块 0 " + Name + " " + std::to_string(Size) + " 字节");
    OpenFile(false, Now);
}

// The first EOT is answered with NAK and only its repeat ends the file. YMODEM then resets the
// per-file state and asks for the next header; Files, now above zero, lets AtBlockStart
// acknowledge a late EOT again. A skipped file counts in Files too.
void TXModemReceiver::EndOfFile(TMs Now) {
    if (!FEotOnce) {
        FEotOnce = true;
        AskNextBlock(NAK, Now);
        return;
    }
    Emit(ACK);
    Note("文件结束");
    if (!FDiscard) {
        if (FDropPadding && !FlushHeld(true))
            return;
        if (!FSink.Finish()) {
            FFileOpen = false;
            Fail(TTransferFailure::FileError, FSink.Error());
            return;
        }
    }
    FFileOpen = false;
    ++FProgress.Files;
    if (FKind != TXModemKind::YModem) {
        Succeed();
        return;
    }
    FWantHeader = true;
    FDiscard = false;
    FSize = -1;
    FExpected = 0;
    FEotOnce = false;
    FProgress.FileName.clear();
    FProgress.FileSize = -1;
    FProgress.FileDone = 0;
    FGiveUp = Now + FTimeouts.BlockGap * (FTimeouts.MostRetries + 1);
    SendStart(Now);
}

// The NAK is not sent at once: bytes of the bad block may still be arriving, and each one pushes
// the Purge deadline on. Poll sends it when the line falls quiet. FErrors counts failures in a
// row, as a good block clears it.
void TXModemReceiver::Damaged(TMs Now) {
    ++FProgress.Retries;
    if (++FErrors > FTimeouts.MostRetries) {
        FailWithCancel(TTransferFailure::TooManyErrors);
        return;
    }
    FBlock.clear();
    FStep = TStep::Purging;
    FDeadline = Now + FTimeouts.Purge;
}

void TXModemReceiver::Poll(TMs Now) {
    if (Finished() || FDeadline < 0 || Now < FDeadline)
        return;
    switch (FStep) {
    case TStep::Starting:
        if (Now >= FGiveUp) {
            FailWithCancel(FProgress.Files == 0 ? TTransferFailure::NoStart
                                                : TTransferFailure::NoAnswer);
            return;
        }
        SendStart(Now);
        break;
    case TStep::InBlock:
        Note("块不完整");
        Damaged(Now);
        break;
    case TStep::Purging:
        AskNextBlock(NAK, Now);
        break;
    case TStep::WaitBlock:
        ++FProgress.Retries;
        if (++FErrors > FTimeouts.MostRetries) {
            FailWithCancel(TTransferFailure::NoAnswer);
            return;
        }
        Note("超时");
        // Before the first data block the sender may still be waiting for its start byte, so 'C'
        // is repeated; later a NAK asks for the block again. FileDone is tested too because
        // FExpected returns to 1 after 256 blocks.
        AskNextBlock(FExpected == 1 && FProgress.FileDone == 0 && FCrc ? CRCSTART : NAK, Now);
        break;
    case TStep::Deciding:
        break;
    }
}

void TXModemReceiver::Cancel(TMs Now) {
    if (FFileOpen)
        FSink.Abandon();
    FFileOpen = false;
    TTransferEngine::Cancel(Now);
}

// Detail is taken by value, so a text from FSink.Error() is fetched before Abandon runs. Clearing
// FFileOpen keeps the sink from being abandoned twice, and the cancel bytes go out before Fail
// ends the transfer.
void TXModemReceiver::FailWithCancel(TTransferFailure Why, std::string Detail) {
    if (FFileOpen)
        FSink.Abandon();
    FFileOpen = false;
    Emit(CancelSequence().data(), CancelSequence().size());
    Fail(Why, std::move(Detail));
}
