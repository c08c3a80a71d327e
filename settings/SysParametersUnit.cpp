#include "SysParametersUnit.h"

#include "IniFileUnit.h"
#include "SettingsFileUnit.h"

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
      IniFile(std::make_unique<TSettingsFile>(FIniFileName, std::move(Location.PreparedFileName))) {
}

// A save that was begun and not ended writes nothing: only EndSave writes.
TSysParameters::~TSysParameters() = default;

void TSysParameters::LoadParams() {
    IniFile->Load();
    FLoaded = true;
    LoadComParams();
    const TSettingsFile& Source = *IniFile;
    SocketPort = Source.ReadInteger(SocketSection, "port", 9999);
    SocketHeart = Source.ReadInteger(SocketSection, "heart", 1);
}

void TSysParameters::SaveParams() {
    BeginSave();
    try {
        SaveComParams();
        IniFile->WriteInteger(SocketSection, "port", SocketPort);
        IniFile->WriteInteger(SocketSection, "heart", SocketHeart);
    } catch (...) {
        EndSave();
        throw;
    }
    EndSave();
}

void TSysParameters::LoadComParams() {
    if (!FLoaded) {
        IniFile->Load();
        FLoaded = true;
    }
    const TSettingsFile& Source = *IniFile;
    ComName = Source.ReadString(ParamSection, "ComName", "COM1");
    BaudRate = Source.ReadInteger(ParamSection, "BaudRate", 2400);
    Parity = static_cast<uint8_t>(Source.ReadInteger(ParamSection, "Parity", 0));
}

void TSysParameters::SaveComParams() {
    CreateFolderOnce(); // SaveComParams comes first in SaveParams too
    BeginSave();
    IniFile->SetValue(ParamSection, "ComName", ComName);
    IniFile->WriteInteger(ParamSection, "BaudRate", BaudRate);
    IniFile->WriteInteger(ParamSection, "Parity", Parity);
    EndSave();
}

void TSysParameters::BeginSave() {
    if (!FLoaded) {
        IniFile->Load(); // a save without a load keeps what the file holds
        FLoaded = true;
    }
    IniFile->BeginSave();
}

void TSysParameters::EndSave() {
    IniFile->EndSave();
}

// A folder that cannot be made is not an error of its own: the write that follows fails with
// the usual "Unable to write to <path>".
void TSysParameters::CreateFolderOnce() {
    if (!FFolderToCreate.empty() && SettingsPath::CreateFolder(FFolderToCreate))
        FFolderToCreate.clear();
}
