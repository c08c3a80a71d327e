/*
 * Finds the running program whose window has a given port and calls Release or Reopen on it over
 * the bus. RunPortCommand checks the port's path and the bus, then asks the programs in turn for
 * their Name property and compares devices. The first match gets the call, and ExitCode stays 1
 * unless that call succeeds.
 */
#include "PortRemoteUnit.h"

#include "CommPortName.h"
#include "PortBusUnit.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>
#include <QFile>

#include <sys/stat.h>

namespace {

// A call that a busy window answers late still comes back: a release waits for the port's
// threads to end.
constexpr int CallTimeoutMs = 15000;

bool DeviceOf(const QString& Path, struct stat& Info) {
    // stat follows symbolic links, so a link yields the details of the node it leads to.
    return ::stat(QFile::encodeName(Path).constData(), &Info) == 0;
}

// The programs on the bus: the shared name and the copies' own.
QStringList Programs(const QDBusConnection& Bus) {
    const QString Shared = QString::fromLatin1(PortBusService);
    QStringList Found;
    const QDBusReply<QStringList> Names = Bus.interface()->registeredServiceNames();
    // The dot keeps out names that merely begin alike: org.velmora.Velmora.Pid77 is taken,
    // org.velmora.VelmoraX is not.
    for (const QString& Name : Names.value())
        if (Name == Shared || Name.startsWith(Shared + QLatin1Char('.')))
            Found << Name;
    return Found;
}

} // namespace

QDBusConnection SessionBusIfAny() {
    const QByteArray Address = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    const QByteArray Runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!Address.isEmpty() ||
        (!Runtime.isEmpty() && QFile::exists(QFile::decodeName(Runtime) + QStringLiteral("/bus"))))
        return QDBusConnection::sessionBus();
    // No connection was opened under this name, so isConnected() is false and RunPortCommand stops
    // with its message.
    return QDBusConnection(QStringLiteral("velmora-no-session-bus"));
}

bool SamePortDevice(const QString& Name, const QString& Path) {
    struct stat Port {};
    struct stat Wanted {};
    const QString NamePath =
        QFile::decodeName(CommPortPath(QFile::encodeName(Name).toStdString()).c_str());
    if (Name.isEmpty() || !DeviceOf(NamePath, Port) || !DeviceOf(Path, Wanted))
        return false;
    // Two nodes with different inodes can stand for one device, so character devices are compared
    // by device number, other files by file system and inode.
    if (S_ISCHR(Port.st_mode) && S_ISCHR(Wanted.st_mode))
        return Port.st_rdev == Wanted.st_rdev;
    return Port.st_dev == Wanted.st_dev && Port.st_ino == Wanted.st_ino;
}

TPortCommandResult RunPortCommand(const QDBusConnection& Bus, TPortCommand Command,
                                  const QString& Port) {
    TPortCommandResult Result;
    struct stat Info {};
    if (!DeviceOf(Port, Info)) {
        Result.Message = QStringLiteral("%1: no such port").arg(Port);
        return Result;
    }
    if (!Bus.isConnected()) {
        Result.Message = QStringLiteral("no session bus, so no running program holds %1 (%2)")
                             .arg(Port, Bus.lastError().message());
        return Result;
    }
    const QString Method =
        Command == TPortCommand::Release ? QStringLiteral("Release") : QStringLiteral("Reopen");
    for (const QString& Program : Programs(Bus)) {
        QDBusInterface Window(Program, QStringLiteral("/Port1"),
                              QString::fromLatin1(PortBusInterface), Bus);
        Window.setTimeout(CallTimeoutMs);
        // A program without a reachable object, or with another port, is passed over and the
        // search goes on.
        if (!Window.isValid() || !SamePortDevice(Window.property("Name").toString(), Port))
            continue;
        const QDBusMessage Reply = Window.call(Method);
        // A call unanswered after 15 seconds also arrives as an error message; either way no
        // further program is tried.
        if (Reply.type() == QDBusMessage::ErrorMessage) {
            Result.Message = QStringLiteral("%1 %2: %3").arg(Method, Port, Reply.errorMessage());
            return Result;
        }
        Result.ExitCode = 0;
        return Result;
    }
    Result.Message = QStringLiteral("no running program holds %1").arg(Port);
    return Result;
}
