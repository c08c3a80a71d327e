#pragma once
// XMODEM, XMODEM-CRC, XMODEM-1K and YMODEM (batch), after Chuck Forsberg's "XMODEM/YMODEM
// Protocol Reference": the sender and the receiver as engines over bytes and time
// (TransferEngineUnit.h).
//
// A block is SOH (128 data bytes) or STX (1024), its number, the number's complement, the data
// and either the 8-bit checksum or the CRC-16/XMODEM, high byte first. The receiver asks for
// checksums with NAK and for CRCs with 'C'; the sender follows whichever it hears. The sender
// pads the last block with SUB (0x1A); YMODEM's header block 0 carries the name and the size, so
// its receiver cuts the padding off, and an empty block 0 ends the batch. EOT ends a file; the
// receiver answers the first EOT with NAK and the repeated one with ACK, so that a damaged byte
// that looks like EOT never ends a file.

#include "TransferEngineUnit.h"

enum class TXModemKind : uint8_t { XModem, XModemCrc, XModem1K, YModem };

class TXModemSender : public TTransferEngine {
public:
    TXModemSender(TXModemKind Kind, ITransferSource& Source, TTransferTimeouts Timeouts = {});
    void Start(TMs Now) override;
    void Input(const uint8_t* Data, size_t Length, TMs Now) override;
    void Poll(TMs Now) override;

private:
    enum class TStep : uint8_t {
        WaitStart,     // for the receiver's NAK or 'C' before the first data block (XMODEM)
        WaitHeaderGo,  // for the 'C' before a YMODEM header block (or the batch's end block)
        WaitHeaderAck, // for the ACK of a header block
        WaitDataGo,    // for the 'C' after a header's ACK
        WaitBlockAck,
        WaitEotAck,
        WaitEndAck, // for the ACK of the empty block 0
    };
    void Answer(uint8_t Byte, TMs Now);
    void Go(uint8_t Byte, TMs Now);
    bool OpenNextFile();
    void SendHeader(TMs Now);
    void SendEndBlock(TMs Now);
    void SendNextData(TMs Now);
    void SendPacket(TMs Now);
    void Resend(TMs Now, bool Counted);
    void BuildPacket(uint8_t Number, const uint8_t* Data, size_t Length, bool Long, uint8_t Pad);
    void FileSent(TMs Now);

    TXModemKind FKind;
    ITransferSource& FSource;
    TTransferTimeouts FTimeouts;
    TStep FStep = TStep::WaitStart;
    bool FCrc = false;
    bool FHaveFile = false;
    int64_t FSize = 0;
    int64_t FModTime = 0;
    int64_t FOffset = 0;   // acknowledged bytes of the current file
    size_t FBlockData = 0; // file bytes in the packet under way
    uint8_t FNumber = 1;   // the packet's block number
    std::vector<uint8_t> FPacket;
    int FTries = 0;
    int FCans = 0;
    TMs FGiveUp = 0; // the end of the wait for the receiver's start
};

class TXModemReceiver : public TTransferEngine {
public:
    // FileName: where an XMODEM receive writes (XMODEM carries no name); YMODEM takes the names
    // from its header blocks. DropPadding: XMODEM's trailing SUB bytes are cut off.
    TXModemReceiver(TXModemKind Kind, ITransferSink& Sink, std::string FileName = {},
                    bool DropPadding = false, TTransferTimeouts Timeouts = {});
    void Start(TMs Now) override;
    void Input(const uint8_t* Data, size_t Length, TMs Now) override;
    void Poll(TMs Now) override;
    void Cancel(TMs Now) override;
    void Decide(TSinkDecision Decision, TMs Now) override;

private:
    enum class TStep : uint8_t {
        Starting,  // sending start characters until the first block comes
        WaitBlock, // between blocks
        InBlock,   // collecting a block
        Purging,   // after a damaged block: until the line is quiet, then NAK
        Deciding,  // the file exists: waiting for Decide()
    };
    void TakeByte(uint8_t Byte, TMs Now);
    void AtBlockStart(uint8_t Byte, TMs Now);
    void BlockComplete(TMs Now);
    void DataBlock(uint8_t Number, const uint8_t* Data, size_t Length, TMs Now);
    void HeaderBlock(const uint8_t* Data, size_t Length, TMs Now);
    void EndOfFile(TMs Now);
    void Damaged(TMs Now);
    void SendStart(TMs Now);
    void AskNextBlock(uint8_t Byte, TMs Now);
    void WaitNextBlock(TMs Now);
    void OpenFile(bool Overwrite, TMs Now);
    void FileOpened(TMs Now);
    bool Keep(const uint8_t* Data, size_t Length);
    bool FlushHeld(bool Last);
    void FailWithCancel(TTransferFailure Why, std::string Detail = {});
    size_t PacketLength() const;

    TXModemKind FKind;
    ITransferSink& FSink;
    std::string FFileName;
    bool FDropPadding;
    TTransferTimeouts FTimeouts;
    TStep FStep = TStep::Starting;
    bool FCrc;
    bool FWantHeader; // YMODEM: the next block is a header block 0
    bool FFileOpen = false;
    bool FDiscard = false; // a file the user chose to skip: received, not kept
    uint8_t FExpected = 1;
    std::vector<uint8_t> FBlock;
    std::vector<uint8_t> FHeld; // XMODEM with DropPadding: the last block, written at the next
    int64_t FSize = -1;
    int FErrors = 0; // damaged or missing blocks in a row
    int FCans = 0;
    bool FEotOnce = false;
    TMs FGiveUp = 0;
    TMs FLastByte = 0;
};
