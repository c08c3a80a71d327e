/*
 * Turns protocol and failure codes into words for two readers. ProtocolSource and FailureSource
 * give the source strings, and Words either translates them through Qt or passes them on as they
 * are. Head takes the source strings directly and TransferEndRow asks FailureText for them, so the
 * record's rows do not depend on the installed translator.
 */
#include "TransferTextUnit.h"

#include <QCoreApplication>

namespace {
// Must equal the literal in the QT_TRANSLATE_NOOP marks: the strings are filed under that context
// and looked up under this one, and a mismatch would show them untranslated.
const char* const Context = "Transfer";

const char* ProtocolSource(TTransferProtocol Protocol) {
    switch (Protocol) {
    case TTransferProtocol::XModem:
        // The names of the X, Y and ZMODEM protocols carry no translation mark. translate returns
        // its source text when it finds no entry, so they come through unchanged.
        return "XMODEM";
    case TTransferProtocol::XModemCrc:
        return "XMODEM-CRC";
    case TTransferProtocol::XModem1K:
        return "XMODEM-1K";
    case TTransferProtocol::YModem:
        return "YMODEM";
    case TTransferProtocol::ZModem:
        return "ZMODEM";
    case TTransferProtocol::Raw:
        return QT_TRANSLATE_NOOP("Transfer", "原始数据");
    }
    // The switch has no default, which lets a compiler warn about an enumerator without a case;
    // this line serves only a value outside the enum.
    return "";
}

const char* FailureSource(TTransferFailure Failure) {
    switch (Failure) {
    case TTransferFailure::None:
        return QT_TRANSLATE_NOOP("Transfer", "成功");
    case TTransferFailure::Cancelled:
        return QT_TRANSLATE_NOOP("Transfer", "已取消");
    case TTransferFailure::PeerCancelled:
        return QT_TRANSLATE_NOOP("Transfer", "对方取消了传输");
    case TTransferFailure::NoStart:
        return QT_TRANSLATE_NOOP("Transfer", "对方没有开始");
    case TTransferFailure::NoAnswer:
        return QT_TRANSLATE_NOOP("Transfer", "对方没有应答");
    case TTransferFailure::TooManyErrors:
        return QT_TRANSLATE_NOOP("Transfer", "重试次数过多");
    case TTransferFailure::OutOfStep:
        return QT_TRANSLATE_NOOP("Transfer", "块号错乱");
    case TTransferFailure::BadHeader:
        return QT_TRANSLATE_NOOP("Transfer", "文件头无效");
    case TTransferFailure::FileError:
        return QT_TRANSLATE_NOOP("Transfer", "文件出错");
    case TTransferFailure::ProgramEnded:
        return QT_TRANSLATE_NOOP("Transfer", "lrzsz 出错退出");
    case TTransferFailure::PortGone:
        return QT_TRANSLATE_NOOP("Transfer", "串口已关闭");
    }
    return "";
}

// The sink's and source's own texts, listed here so that they are translated.
[[maybe_unused]] const char* const FileTexts[] = {
    QT_TRANSLATE_NOOP("Transfer", "无法读取文件"),
    QT_TRANSLATE_NOOP("Transfer", "文件名不可用"),
    QT_TRANSLATE_NOOP("Transfer", "同名的不是普通文件"),
    QT_TRANSLATE_NOOP("Transfer", "磁盘空间不足"),
    QT_TRANSLATE_NOOP("Transfer", "无法创建文件"),
    QT_TRANSLATE_NOOP("Transfer", "写入文件出错"),
    QT_TRANSLATE_NOOP("Transfer", "文件已存在"),
    QT_TRANSLATE_NOOP("Transfer", "无法改名"),
};

QString Words(const char* Source, bool AsSource) {
    return AsSource ? QString::fromUtf8(Source) : QCoreApplication::translate(Context, Source);
}

// An empty name becomes "-" and a negative size leaves its field out, so an XMODEM receive with
// neither known gives "文件传输 XMODEM 接收 -".
std::string Head(TTransferProtocol Protocol, bool Send, const std::string& FileName, int64_t Size) {
    std::string Row = "文件传输 " + std::string(ProtocolSource(Protocol)) +
                      (Send ? " 发送 " : " 接收 ") + (FileName.empty() ? "-" : FileName);
    if (Size >= 0)
        Row += " " + std::to_string(Size) + " 字节";
    return Row;
}
} // namespace

QString ProtocolName(TTransferProtocol Protocol) {
    return Words(ProtocolSource(Protocol), false);
}

QString FailureText(TTransferFailure Failure, const std::string& Detail, bool Source) {
    QString Text = Words(FailureSource(Failure), Source);
    // Detail is looked up as a whole string, which works for the texts listed in FileTexts; one
    // without an entry appears as it came. A FileError with "磁盘空间不足" reads "文件出错：磁盘空间不足" in the
    // source language.
    if (!Detail.empty())
        Text += QStringLiteral("：") + Words(Detail.c_str(), Source);
    return Text;
}

std::string TransferStartRow(TTransferProtocol Protocol, bool Send, const std::string& FileName,
                             int64_t Size) {
    return Head(Protocol, Send, FileName, Size) + " 开始";
}

std::string TransferEndRow(TTransferProtocol Protocol, bool Send, const std::string& FileName,
                           int64_t Size, const TTransferEngine& Engine, int64_t ElapsedMs) {
    const bool Good = Engine.State() == TTransferState::Succeeded;
    // None stands for success in FailureSource, so it is passed only when the state is Succeeded.
    // The last argument keeps the outcome in the source language, like the rest of the row.
    const QString Outcome =
        FailureText(Good ? TTransferFailure::None : Engine.Failure(), Engine.Detail(), true);
    char Seconds[32];
    // One decimal is kept: 12340 ms becomes "12.3 s".
    std::snprintf(Seconds, sizeof Seconds, "%.1f s", static_cast<double>(ElapsedMs) / 1000.0);
    return Head(Protocol, Send, FileName, Size) + " " + Outcome.toStdString() + " " + Seconds +
           " 重试 " + std::to_string(Engine.Progress().Retries);
}
