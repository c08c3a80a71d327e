/*
 * Carries calls from the bus to the window's callbacks and gives the object that takes them its
 * place there. The constructor claims a service name first and registers the object only once it
 * has one; a refusal leaves its reason in FError. Release, Reopen and Send go through Guarded,
 * which turns a std::exception into the call's error reply.
 */
#include "PortBusUnit.h"

#include "CodePageUnit.h"

#include <QDBusConnectionInterface>

#include <exception>
#include <unistd.h>

TPortBusObject::TPortBusObject(TPortControl Control, QObject* Owner)
    : QObject(Owner), FControl(std::move(Control)) {}

QString TPortBusObject::Name() const {
    // An unset callback gives an empty name, which SamePortDevice refuses, so no shell command
    // picks this window.
    return FControl.Name ? FControl.Name() : QString();
}

QString TPortBusObject::State() const {
    return FControl.State ? FControl.State() : QString();
}

// A failure goes back to the caller as the call's error; nothing escapes into the event loop.
void TPortBusObject::Guarded(const std::function<void()>& Call) {
    try {
        Call();
    } catch (const std::exception& Error) {
        // An error reply needs a bus call to answer; after a direct C++ call the exception ends
        // here unreported.
        if (calledFromDBus())
            sendErrorReply(QString::fromLatin1(PortBusError),
                           QString::fromStdString(GbkToUtf8(Error.what())));
    }
}

void TPortBusObject::Release() {
    Guarded([this] {
        if (FControl.Release)
            FControl.Release();
    });
}

void TPortBusObject::Reopen() {
    Guarded([this] {
        if (FControl.Reopen)
            FControl.Reopen();
    });
}

void TPortBusObject::Send(const QByteArray& Bytes) {
    Guarded([&] {
        if (FControl.Send)
            FControl.Send(TBytes(Bytes.begin(), Bytes.end()));
    });
}

TPortBus::TPortBus(const QDBusConnection& Bus, TPortControl Control, int Number)
    : FBus(Bus), FObject(std::move(Control)), FPath(QStringLiteral("/Port%1").arg(Number)) {
    if (!FBus.isConnected()) {
        FError = FBus.lastError().message();
        return;
    }
    const QString Shared = QString::fromLatin1(PortBusService);
    const QString Own = Shared + QStringLiteral(".Pid%1").arg(getpid());
    // A name no other program holds; the second copy takes one of its own, found the same way.
    for (const QString& Name : {Shared, Own}) {
        // Without queueing, a taken name is refused at once and the loop can try the next one.
        const auto Reply =
            FBus.interface()->registerService(Name, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
        if (Reply.isValid() && Reply.value() == QDBusConnectionInterface::ServiceRegistered) {
            FService = Name;
            break;
        }
    }
    if (FService.isEmpty()) {
        FError = QStringLiteral("the bus gave the program no name");
        return;
    }
    FPublished = FBus.registerObject(
        FPath, &FObject, QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties);
    if (!FPublished)
        FError = FBus.lastError().message();
}

// Copies of a QDBusConnection share one connection, so the name and path could outlast this object
// unless given back here.
TPortBus::~TPortBus() {
    if (FPublished)
        FBus.unregisterObject(FPath);
    if (!FService.isEmpty())
        FBus.unregisterService(FService);
}
