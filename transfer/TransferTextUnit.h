#pragma once
// The words of the file transfers: protocol names, failure reasons, and the traffic record's
// start and end rows. The record's rows are always the Chinese source texts (the record's
// format never changes with the language); the window shows the translations.

#include "TransferEngineUnit.h"

#include <QString>

#include <string>

enum class TTransferProtocol : uint8_t { XModem, XModemCrc, XModem1K, YModem, ZModem, Raw };

QString ProtocolName(TTransferProtocol Protocol); // "XMODEM" ... "原始数据" (translated)
// Translated unless Source is set.
QString FailureText(TTransferFailure Failure, const std::string& Detail, bool Source = false);
// "文件传输 YMODEM 发送 fw.bin 262144 字节 开始"
std::string TransferStartRow(TTransferProtocol Protocol, bool Send, const std::string& FileName,
                             int64_t Size);
// "文件传输 YMODEM 发送 fw.bin 262144 字节 成功 12.3 s 重试 2"
std::string TransferEndRow(TTransferProtocol Protocol, bool Send, const std::string& FileName,
                           int64_t Size, const TTransferEngine& Engine, int64_t ElapsedMs);
