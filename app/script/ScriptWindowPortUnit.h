#pragma once
// The port of a script run in the window: the main window's own port, lines and record, as if
// the user worked its controls, so that what the script does shows there.

#include "ScriptPortUnit.h"

class TfrmMain;

class TScriptWindowPort : public IScriptPort {
public:
    explicit TScriptWindowPort(TfrmMain& Window) : FWindow(Window) {}

    bool Send(const TBytes& Bytes) override;
    void SetDtr(bool On) override;
    void SetRts(bool On) override;
    bool Break(uint32_t Milliseconds) override;
    void Open(const std::string& Name, std::optional<int32_t> BaudRate) override;
    void Close() override;
    void Note(const std::string& Text) override;
    void Plot(size_t Channel, double Value) override;

private:
    TfrmMain& FWindow;
};
