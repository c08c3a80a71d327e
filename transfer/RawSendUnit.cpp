/*
 * Sends one file as plain bytes, piece by piece, at full speed, at a byte rate or with a pause
 * after each line. Start opens the file and sends the first piece; each piece sets a deadline, and
 * Poll sends the next one once it has passed. A rate takes precedence over the line delay.
 */
#include "RawSendUnit.h"

#include <algorithm>
#include <stdexcept>

TRawSender::TRawSender(ITransferSource& Source, int64_t BytesPerSecond, int64_t LineDelayMs)
    : FSource(Source), FRate(std::max<int64_t>(0, BytesPerSecond)),
      FLineDelay(std::max<int64_t>(0, LineDelayMs)) {}

void TRawSender::Start(TMs Now) {
    std::string Name;
    int64_t ModTime = 0;
    try {
        if (!FSource.NextFile(Name, FSize, ModTime)) {
            Fail(TTransferFailure::FileError, "无法读取文件");
            return;
        }
    } catch (const std::exception& Error) {
        Fail(TTransferFailure::FileError, Error.what());
        return;
    }
    FProgress.FileName = Name;
    FProgress.FileSize = FSize;
    FStart = Now;
    SendSome(Now);
}

void TRawSender::Poll(TMs Now) {
    if (!Finished() && FDeadline >= 0 && Now >= FDeadline)
        SendSome(Now);
}

void TRawSender::SendSome(TMs Now) {
    // By rate: what the time since the start allows, so a late tick catches up.
    int64_t Want = FSize - FOffset;
    // At 960 bytes per second the first call allows 0 + 9 = 9 bytes; a tick at 100 ms allows 96 +
    // 9 = 105 in total, so 96 more. The least allowance of 1 lets slow rates start at once.
    if (FRate > 0)
        Want = std::min(Want, (Now - FStart) * FRate / 1000 + std::max<int64_t>(1, FRate / 100) -
                                  FOffset);
    Want = std::min<int64_t>(Want, static_cast<int64_t>(ChunkBytes));
    uint8_t Data[ChunkBytes];
    size_t Got = 0;
    try {
        Got = Want > 0 ? FSource.Read(FOffset, Data, static_cast<size_t>(Want)) : 0;
    } catch (const std::exception& Error) {
        Fail(TTransferFailure::FileError, Error.what());
        return;
    }
    if (FRate <= 0 && FLineDelay > 0) {
        // Bytes read past the line end are dropped and read again next time, since FOffset grows
        // only by what was sent.
        const auto* End = std::find(Data, Data + Got, uint8_t{'\n'});
        if (End != Data + Got)
            Got = static_cast<size_t>(End - Data) + 1;
    }
    Emit(Data, Got);
    FOffset += static_cast<int64_t>(Got);
    FProgress.FileDone = FProgress.TotalDone = FOffset;
    // An empty file succeeds here on the first call.
    if (FOffset >= FSize) {
        FProgress.Files = 1;
        Succeed();
        return;
    }
    if (FRate > 0)
        FDeadline = Now + 10;
    else if (FLineDelay > 0 && Got > 0 && Data[Got - 1] == '\n')
        FDeadline = Now + FLineDelay;
    else
        FDeadline = Now; // at once, once the driver has taken this piece
}
