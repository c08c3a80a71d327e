#include "PortStateUnit.h"

#include "CommPortName.h"
#include "CommUnit.h"

#include <QTextDocument>
#include <QWidget>

#include <cerrno>
#include <sys/stat.h>

QString OpenFailureAdvice(int ErrorCode, const std::string& Reason) {
    switch (ErrorCode) {
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied: add your user to the dialout group "
                              "(sudo usermod -aG dialout $USER), then log in again");
    // A port held in exclusive mode (TIOCEXCL) refuses other openers with EBUSY; one that
    // another program has locked (flock) refuses with EWOULDBLOCK, root included.
    case EBUSY:
    case EWOULDBLOCK:
        return QStringLiteral("Device or resource busy: another program holds the port");
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return QStringLiteral("No such device: the port list shows the ports present now");
    default:
        // strerror writes in the locale's character set, which Qt set up at start.
        return QString::fromLocal8Bit(Reason.data(), static_cast<qsizetype>(Reason.size()));
    }
}

QString OpenFailureAdvice(const std::exception& Error) {
    if (dynamic_cast<const ESessionTerminal*>(&Error) != nullptr)
        return QStringLiteral(
            "This is the terminal of a running session (a shell or a login), not a serial port.");
    const auto* PortError = dynamic_cast<const ECommsError*>(&Error);
    if (PortError == nullptr)
        return {};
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
