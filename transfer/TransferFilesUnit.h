#pragma once
// The files of a transfer on disk: the list a sender reads, and the folder a receiver writes.
//
// A received file is written under a temporary name beside its final one and renamed once it is
// whole, so a failed or cancelled transfer never leaves a file that looks complete. A name from
// the other side keeps only its last part, and one that would leave the folder (empty, ".",
// "..", or holding NUL) is refused. A file of the same name is replaced only when the caller
// says so, and the rename never replaces a file that appeared meanwhile.

#include "TransferEngineUnit.h"

#include <cstdio>
#include <string>
#include <vector>

class TFileListSource : public ITransferSource {
public:
    explicit TFileListSource(std::vector<std::string> Paths) : FPaths(std::move(Paths)) {}
    ~TFileListSource() override;
    bool NextFile(std::string& Name, int64_t& Size, int64_t& ModTime) override;
    size_t Read(int64_t Offset, uint8_t* Data, size_t Length) override;

private:
    std::vector<std::string> FPaths;
    size_t FNext = 0;
    int FFd = -1;
};

class TFolderSink : public ITransferSink {
public:
    explicit TFolderSink(std::string Folder) : FFolder(std::move(Folder)) {}
    ~TFolderSink() override; // an unfinished file goes
    TSinkOpen Open(const std::string& Name, int64_t Size, bool Overwrite) override;
    bool Write(const uint8_t* Data, size_t Length) override;
    bool Finish() override;
    void Abandon() override;
    std::string Error() const override { return FError; }

    // The last part of a name the other side chose; empty when none is usable.
    static std::string SafeName(const std::string& Name);
    // The files finished so far, as full paths.
    const std::vector<std::string>& Finished() const { return FFinished; }
    // Where the file under way is written until it is whole.
    const std::string& PartPath() const { return FPartPath; }

private:
    std::string FFolder;
    std::string FFinalPath;
    std::string FPartPath;
    bool FOverwrite = false;
    int FFd = -1;
    std::string FError;
    std::vector<std::string> FFinished;
};
