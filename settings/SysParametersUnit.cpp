#include "SysParametersUnit.h"

#include "IniFileUnit.h"

#include <climits>
#include <unistd.h>

TSysParameters* SysParameters = nullptr;

namespace {

// The directory of the running executable with its trailing separator. /proc/self/exe is what
// QCoreApplication::applicationDirPath() reads on Linux too, and it needs no application
// object, so the store works the same in tools and tests. Should it be unreadable, the current
// directory is used.
std::string ExecutableDirectory() {
    char Path[PATH_MAX];
    ssize_t Length = ::readlink("/proc/self/exe", Path, sizeof(Path) - 1);
    if (Length <= 0)
        return "";
    std::string Exe(Path, static_cast<size_t>(Length));
    size_t Slash = Exe.rfind('/');
    return Slash == std::string::npos ? "" : Exe.substr(0, Slash + 1);
}

const std::string ParamSection = "Param";
const std::string SocketSection = "socket";

} // namespace

TSysParameters::TSysParameters(QObject* Owner)
    : TSysParameters(Owner, ExecutableDirectory() + "Config.ini") {}

TSysParameters::TSysParameters(QObject* Owner, std::string IniFileName)
    : QObject(Owner), FIniFileName(std::move(IniFileName)),
      IniFile(std::make_unique<TIniFile>(FIniFileName)) {}

// Every write has reached the file when it returned, so there is nothing left to flush.
TSysParameters::~TSysParameters() = default;

void TSysParameters::LoadParams() {
    LoadComParams();
    SocketPort = IniFile->ReadInteger(SocketSection, "port", 9999);
    SocketHeart = IniFile->ReadInteger(SocketSection, "heart", 1);
}

void TSysParameters::SaveParams() {
    SaveComParams();
    IniFile->WriteInteger(SocketSection, "port", SocketPort);
    IniFile->WriteInteger(SocketSection, "heart", SocketHeart);
}

void TSysParameters::LoadComParams() {
    ComName = IniFile->ReadString(ParamSection, "ComName", "COM1");
    BaudRate = IniFile->ReadInteger(ParamSection, "BaudRate", 2400);
    Parity = static_cast<uint8_t>(IniFile->ReadInteger(ParamSection, "Parity", 0));
}

void TSysParameters::SaveComParams() {
    IniFile->WriteString(ParamSection, "ComName", ComName);
    IniFile->WriteInteger(ParamSection, "BaudRate", BaudRate);
    IniFile->WriteInteger(ParamSection, "Parity", Parity);
}
