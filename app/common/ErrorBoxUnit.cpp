/*
 * Turns exceptions into a modal error box. RunGuarded and the port objects' event handler both
 * lead to ShowException, which rethrows the stored exception to get at its message and passes that
 * to ShowErrorBox, where a hook, if set, takes the place of the box.
 */
#include "ErrorBoxUnit.h"

#include "CodePageUnit.h"
#include "CommUnit.h"

#include <QApplication>
#include <QMessageBox>

#include <utility>

namespace {

TErrorBoxHook& Hook() {
    static TErrorBoxHook Instance;
    return Instance;
}

} // namespace

QString ErrorBoxText(const std::string& GbkMessage) {
    QString Text = QString::fromStdString(GbkToUtf8(GbkMessage));
    // Character codes are compared: "failed" gains a full stop, while a text ending in ")" or "."
    // stays as it is.
    if (!Text.isEmpty() && Text.back() > QChar('.'))
        Text += '.';
    return Text;
}

QString ErrorBoxCaption() {
    const QString Name = QCoreApplication::applicationName();
    return Name.isEmpty() ? QStringLiteral("Velmora") : Name;
}

void ShowErrorBox(const std::string& GbkMessage) {
    const QString Caption = ErrorBoxCaption();
    const QString Text = ErrorBoxText(GbkMessage);
    if (Hook()) {
        Hook()(Caption, Text);
        return;
    }
    // The message may hold what the user typed or a file held: shown as text, never as markup.
    QMessageBox Box(QMessageBox::Critical, Caption, Text, QMessageBox::Ok,
                    QApplication::activeWindow());
    Box.setTextFormat(Qt::PlainText);
    // exec runs an event loop of its own until the box is closed, so timers and other events still
    // arrive meanwhile.
    Box.exec();
}

void ShowException(std::exception_ptr Error) {
    try {
        std::rethrow_exception(std::move(Error));
    } catch (const std::exception& E) {
        ShowErrorBox(E.what());
    } catch (...) {
        ShowErrorBox("Unknown exception");
    }
}

void RunGuarded(const std::function<void()>& Command) {
    try {
        Command();
    } catch (...) {
        ShowException(std::current_exception());
    }
}

void SetErrorBoxHook(TErrorBoxHook NewHook) {
    Hook() = std::move(NewHook);
}

void InstallErrorHandler() {
    TComm::SetEventExceptionHandler(ShowException);
}
