#pragma once
// Control from outside: each port window is an object on the user's session bus, so that a
// flashing tool's script can make the program let go of a port and take it back
// (velmora --release PORT && flash ... && velmora --reopen PORT).
//
//   service   org.velmora.Velmora (a second copy of the program: org.velmora.Velmora.Pid<pid>)
//   object    /Port1 for the main window
//   interface org.velmora.Port: Release(), Reopen(), Send(ay); properties Name, State
//
// The session bus is the user's own: the bus daemon lets no other user connect to it. The
// window does the work (TPortControl); a failure it raises becomes the call's error reply.
// Owner (main) thread only.

#include "SysUtilsUnit.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

inline constexpr const char* PortBusService = "org.velmora.Velmora";
inline constexpr const char* PortBusInterface = "org.velmora.Port";
inline constexpr const char* PortBusError = "org.velmora.Port.Error";

// What the window does for each call; each may raise Exception (its message in GBK).
struct TPortControl {
    std::function<void()> Release; // close the port, keep the settings, take it back on no account
    std::function<void()> Reopen;  // open it again as the window's "打开" does
    std::function<void(const TBytes& Bytes)> Send;
    std::function<QString()> Name;  // the port as typed
    std::function<QString()> State; // closed, open, released, waiting, connecting
};

class TPortBusObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.Port")
    Q_PROPERTY(QString Name READ Name)
    Q_PROPERTY(QString State READ State)

public:
    explicit TPortBusObject(TPortControl Control, QObject* Owner = nullptr);

    QString Name() const;
    QString State() const;

public slots:
    void Release();
    void Reopen();
    void Send(const QByteArray& Bytes);

private:
    void Guarded(const std::function<void()>& Call);
    TPortControl FControl;
};

// The program's place on a bus: its service name and its port objects, gone with it.
class TPortBus {
public:
    // Takes the service name on Bus (or the copy's own when another program has it) and puts
    // Control's object at /Port<Number>. A bus that is not connected, or refuses, leaves the
    // program without control from outside; Error() tells why.
    TPortBus(const QDBusConnection& Bus, TPortControl Control, int Number = 1);
    ~TPortBus();
    TPortBus(const TPortBus&) = delete;
    TPortBus& operator=(const TPortBus&) = delete;

    bool Published() const { return FPublished; }
    const QString& ServiceName() const { return FService; }
    const QString& Error() const { return FError; }

private:
    QDBusConnection FBus;
    TPortBusObject FObject;
    QString FService;
    QString FPath;
    QString FError;
    bool FPublished = false;
};
