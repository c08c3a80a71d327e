#pragma once
// "原始数据": a file's bytes as they are, paced for a receiver without a protocol, either at a
// byte rate or with a pause after each line (for loaders that echo each line of a hex file).
// Nothing is read back: received bytes are ignored.

#include "TransferEngineUnit.h"

class TRawSender : public TTransferEngine {
public:
    // BytesPerSecond > 0 paces by rate; otherwise LineDelayMs > 0 pauses after each LF; with
    // neither, the whole file goes at once (in pieces of ChunkBytes).
    TRawSender(ITransferSource& Source, int64_t BytesPerSecond, int64_t LineDelayMs);
    void Start(TMs Now) override;
    void Input(const uint8_t*, size_t, TMs) override {}
    void Poll(TMs Now) override;

    static constexpr size_t ChunkBytes = 4096;

private:
    void SendSome(TMs Now);

    ITransferSource& FSource;
    int64_t FRate;
    int64_t FLineDelay;
    int64_t FSize = 0;
    int64_t FOffset = 0;
    TMs FStart = 0;
};
