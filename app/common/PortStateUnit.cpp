#include "PortStateUnit.h"

#include "CommPortName.h"
#include "CommUnit.h"

#include <QCoreApplication>
#include <QTextDocument>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>

namespace {

QString Translated(const char* Text) {
    return QCoreApplication::translate("PortState", Text);
}

QString Local(const std::string& Text) {
    return QString::fromLocal8Bit(Text.data(), static_cast<qsizetype>(Text.size()));
}

} // namespace

QString OpenFailureAdvice(int ErrorCode, const std::string& Reason) {
    switch (ErrorCode) {
    case EACCES:
    case EPERM:
        return Translated(QT_TRANSLATE_NOOP("PortState",
                                            "没有权限：把你的用户加入 dialout 组（sudo usermod -aG "
                                            "dialout $USER），然后重新登录"));
    // A port held in exclusive mode (TIOCEXCL) refuses other openers with EBUSY; one that
    // another program has locked (flock) refuses with EWOULDBLOCK, root included.
    case EBUSY:
    case EWOULDBLOCK:
        return Translated(QT_TRANSLATE_NOOP("PortState", "设备忙：另一个程序占用着这个串口"));
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return Translated(
            QT_TRANSLATE_NOOP("PortState", "没有这个设备：串口列表列出的是现在存在的串口"));
    default:
        // strerror writes in the locale's character set, which Qt set up at start.
        return QString::fromLocal8Bit(Reason.data(), static_cast<qsizetype>(Reason.size()));
    }
}

// The system's own texts (strerror, gai_strerror) stay as the system gives them.
QString NetFailureAdvice(const TNetFailure& Failure) {
    using TKind = TNetFailure::TKind;
    const QString Place = QString::fromStdString(Failure.Place);
    const QString System = Local(Failure.SystemText);
    switch (Failure.Kind) {
    case TKind::None:
        return {};
    case TKind::NotAName:
        return Translated(QT_TRANSLATE_NOOP(
            "PortState", "不是网络端口名：应为 rfc2217://主机:端口 或 tcp://主机:端口，"
                         "IPv6 地址写在方括号内"));
    case TKind::NoDescriptor:
        return Translated(QT_TRANSLATE_NOOP("PortState", "没有可用于连接的描述符：%1")).arg(System);
    case TKind::TimedOut:
        return Translated(QT_TRANSLATE_NOOP("PortState", "%1 没有应答：3 秒后超时")).arg(Place);
    case TKind::Cancelled:
        return Translated(QT_TRANSLATE_NOOP("PortState", "连接已取消"));
    case TKind::NameNotFound:
        return Translated(QT_TRANSLATE_NOOP("PortState", "找不到主机名：%1")).arg(Place);
    case TKind::LookupFailed:
        return Translated(QT_TRANSLATE_NOOP("PortState", "查找主机名 %1 失败：%2"))
            .arg(Place, System);
    case TKind::NoSocket:
        return Translated(QT_TRANSLATE_NOOP("PortState", "无法建立套接字：%1")).arg(System);
    case TKind::Refused:
        return Translated(QT_TRANSLATE_NOOP("PortState", "%1 拒绝连接")).arg(Place);
    case TKind::NoConnection:
        return Translated(QT_TRANSLATE_NOOP("PortState", "无法连接到 %1：%2")).arg(Place, System);
    case TKind::ClosedAtOnce:
        return Translated(QT_TRANSLATE_NOOP(
                              "PortState", "%1 的服务器立即关闭了连接：它可能一次只服务一个客户端"))
            .arg(Place);
    }
    return {};
}

QString OpenFailureAdvice(const std::exception& Error) {
    if (dynamic_cast<const ESessionTerminal*>(&Error) != nullptr)
        return Translated(QT_TRANSLATE_NOOP(
            "PortState", "这是一个正在运行的会话（shell 或登录）的终端，不是串口。"));
    const auto* PortError = dynamic_cast<const ECommsError*>(&Error);
    if (PortError == nullptr)
        return {};
    if (PortError->NetFailure().Kind != TNetFailure::TKind::None)
        return NetFailureAdvice(PortError->NetFailure());
    return OpenFailureAdvice(PortError->SystemErrorCode(), PortError->SystemReason());
}

bool PortDeviceExists(const std::string& CommName) {
    struct stat Info {};
    return stat(CommPortPath(CommName).c_str(), &Info) == 0;
}

// Qt shows a tooltip as rich text when it looks like markup; escaped text in a paragraph that
// keeps its white space shows exactly the characters and lines given.
QString PlainToolTipText(const QString& Text) {
    if (Text.isEmpty())
        return QString();
    return QStringLiteral("<p style=\"white-space:pre\">") + Text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

void SetPlainToolTip(QWidget* Widget, const QString& Text) {
    Widget->setToolTip(PlainToolTipText(Text));
}

QString PlainToolTip(const QWidget* Widget) {
    QTextDocument Document;
    Document.setHtml(Widget->toolTip());
    return Document.toPlainText();
}
