#pragma once
// The settings store over Config.ini beside the executable.

#include <QObject>

#include <cstdint>
#include <memory>
#include <string>

class TIniFile;

class TSysParameters : public QObject {
public:
    // Config.ini in the directory of the running executable. Reads nothing, creates nothing.
    explicit TSysParameters(QObject* Owner);
    // The given file instead (tests, tools).
    TSysParameters(QObject* Owner, std::string IniFileName);
    ~TSysParameters() override;

    void LoadParams();
    void SaveParams(); // raises Exception "Unable to write to <path>"
    void LoadComParams();
    void SaveComParams();

    const std::string& IniFileName() const { return FIniFileName; }

    std::string ComName;
    int32_t BaudRate = 0;
    uint8_t Parity = 0;
    int32_t SocketPort = 0;
    int32_t SocketHeart = 0;

private:
    std::string FIniFileName;
    std::unique_ptr<TIniFile> IniFile; // writes through: each write is in the file on return
};

// The program's one store, created and freed by the main window.
extern TSysParameters* SysParameters;
