#pragma once
// The settings store over Config.ini: beside the executable, or in the user's configuration
// folder when the place beside the executable is not the user's (see SettingsPathUnit.h).

#include "SettingsPathUnit.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class TSettingsFile;

class TSysParameters : public QObject {
public:
    // Config.ini in the directory of the running executable, or in $XDG_CONFIG_HOME/velmora/
    // when that is not the user's place (SettingsPath::DefaultLocation). Reads nothing, creates
    // nothing.
    explicit TSysParameters(QObject* Owner);
    // The given file instead (--config, tests, tools); its folder must exist.
    TSysParameters(QObject* Owner, std::string IniFileName);
    // The file of Location; its folder, if named, is created at the first save, and its
    // prepared file, if named, is what loading reads while the file does not exist.
    TSysParameters(QObject* Owner, TSettingsLocation Location);
    ~TSysParameters() override;

    // Reads the file once (SettingsFileUnit.h): every section of the program reads from what
    // was read here.
    void LoadParams();
    void SaveParams(); // raises Exception "Unable to write to <path>"
    void LoadComParams();
    void SaveComParams();

    // Every section written between the two, through this store or a TIniFile on IniFileName,
    // goes into the file in one replace at EndSave, which raises Exception as SaveParams does.
    void BeginSave();
    void EndSave();

    const std::string& IniFileName() const { return FIniFileName; }

    std::string ComName;
    int32_t BaudRate = 0;
    uint8_t Parity = 0;
    int32_t SocketPort = 0;
    int32_t SocketHeart = 0;

private:
    void CreateFolderOnce();

    std::string FIniFileName;
    std::string FFolderToCreate;
    std::unique_ptr<TSettingsFile> IniFile; // read at LoadParams, written at each save
    bool FLoaded = false;
};

// The program's one store, created and freed by the main window.
extern TSysParameters* SysParameters;
