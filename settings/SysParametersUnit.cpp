#include "SysParametersUnit.h"

#include "IniFileUnit.h"

#include <cerrno>
#include <sys/stat.h>
#include <utility>

TSysParameters* SysParameters = nullptr;

namespace {

const std::string ParamSection = "Param";
const std::string SocketSection = "socket";

} // namespace

TSysParameters::TSysParameters(QObject* Owner)
    : TSysParameters(Owner, SettingsPath::DefaultLocation(SettingsPath::ExecutableDirectory())) {}

TSysParameters::TSysParameters(QObject* Owner, std::string IniFileName)
    : TSysParameters(Owner, TSettingsLocation{std::move(IniFileName), "", ""}) {}

TSysParameters::TSysParameters(QObject* Owner, TSettingsLocation Location)
    : QObject(Owner), FIniFileName(std::move(Location.FileName)),
      FFolderToCreate(std::move(Location.FolderToCreate)),
      IniFile(std::make_unique<TIniFile>(FIniFileName)) {
    if (!Location.PreparedFileName.empty())
        PreparedFile = std::make_unique<TIniFile>(std::move(Location.PreparedFileName));
}

// Every write has reached the file when it returned, so there is nothing left to flush.
TSysParameters::~TSysParameters() = default;

void TSysParameters::LoadParams() {
    LoadComParams();
    const TIniFile& Source = ReadSource();
    SocketPort = Source.ReadInteger(SocketSection, "port", 9999);
    SocketHeart = Source.ReadInteger(SocketSection, "heart", 1);
}

void TSysParameters::SaveParams() {
    SaveComParams();
    IniFile->WriteInteger(SocketSection, "port", SocketPort);
    IniFile->WriteInteger(SocketSection, "heart", SocketHeart);
}

void TSysParameters::LoadComParams() {
    const TIniFile& Source = ReadSource();
    ComName = Source.ReadString(ParamSection, "ComName", "COM1");
    BaudRate = Source.ReadInteger(ParamSection, "BaudRate", 2400);
    Parity = static_cast<uint8_t>(Source.ReadInteger(ParamSection, "Parity", 0));
}

void TSysParameters::SaveComParams() {
    CreateFolderOnce(); // SaveComParams comes first in SaveParams too
    IniFile->WriteString(ParamSection, "ComName", ComName);
    IniFile->WriteInteger(ParamSection, "BaudRate", BaudRate);
    IniFile->WriteInteger(ParamSection, "Parity", Parity);
}

// A folder that cannot be made is not an error of its own: the write that follows fails with
// the usual "Unable to write to <path>".
void TSysParameters::CreateFolderOnce() {
    if (!FFolderToCreate.empty() && SettingsPath::CreateFolder(FFolderToCreate))
        FFolderToCreate.clear();
}

// The prepared file stands in only until the first save has made the user's own.
const TIniFile& TSysParameters::ReadSource() const {
    struct stat Info;
    if (PreparedFile && ::stat(FIniFileName.c_str(), &Info) != 0 && errno == ENOENT)
        return *PreparedFile;
    return *IniFile;
}
