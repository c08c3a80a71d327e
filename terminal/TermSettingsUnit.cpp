#include "TermSettingsUnit.h"

#include "IniFileUnit.h"

#include <algorithm>

namespace {

const std::string Section = "Terminal";

// The history as one value: each line in base64, the lines joined by blanks.
std::string JoinHistory(const std::vector<std::string>& Lines) {
    std::string Value;
    for (const std::string& Line : Lines) {
        if (!Value.empty())
            Value += ' ';
        Value += QByteArray::fromStdString(Line).toBase64().toStdString();
    }
    return Value;
}

std::vector<std::string> SplitHistory(const std::string& Value) {
    std::vector<std::string> Lines;
    for (const QByteArray& Part : QByteArray::fromStdString(Value).split(' ')) {
        if (!Part.isEmpty())
            Lines.push_back(QByteArray::fromBase64(Part).toStdString());
    }
    if (Lines.size() > static_cast<size_t>(TTermSettings::MostHistory))
        Lines.erase(Lines.begin(), Lines.end() - TTermSettings::MostHistory);
    return Lines;
}

} // namespace

TTermSettings LoadTermSettings(const std::string& IniFileName) {
    const TIniFile Ini(IniFileName);
    TTermSettings Settings;
    const std::string Missing = "\x01";
    Settings.Present = Ini.ReadString(Section, "Encoding", Missing) != Missing;
    Settings.Open = Ini.ReadInteger(Section, "Open", 0) != 0;
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString(Section, "Geometry", "")));
    Settings.Encoding =
        Ini.ReadInteger(Section, "Encoding", 0) == 1 ? TTermEncoding::Utf8 : TTermEncoding::Gbk;
    Settings.BackspaceSendsCtrlH = Ini.ReadInteger(Section, "Backspace", 0) == 1;
    Settings.LocalEcho = Ini.ReadInteger(Section, "LocalEcho", 0) != 0;
    Settings.LineMode = Ini.ReadInteger(Section, "LineMode", 0) != 0;
    Settings.Timestamps = Ini.ReadInteger(Section, "Timestamps", 0) != 0;
    Settings.Scrollback = std::clamp<int32_t>(
        Ini.ReadInteger(Section, "Scrollback", TTermEmulator::DefaultScrollback),
        TTermEmulator::LeastScrollback, TTermEmulator::MostScrollback);
    Settings.FontSize =
        std::clamp<int32_t>(Ini.ReadInteger(Section, "FontSize", 11), TTermSettings::LeastFontSize,
                            TTermSettings::MostFontSize);
    Settings.Scheme =
        static_cast<TTermScheme>(std::clamp<int32_t>(Ini.ReadInteger(Section, "Scheme", 0), 0, 2));
    Settings.LogFile = Ini.ReadString(Section, "LogFile", "");
    Settings.History = SplitHistory(Ini.ReadString(Section, "History", ""));
    return Settings;
}

void SaveTermSettings(const std::string& IniFileName, const TTermSettings& Settings) {
    TIniFile Ini(IniFileName);
    Ini.WriteInteger(Section, "Open", Settings.Open ? 1 : 0);
    Ini.WriteString(Section, "Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger(Section, "Encoding", Settings.Encoding == TTermEncoding::Utf8 ? 1 : 0);
    Ini.WriteInteger(Section, "Backspace", Settings.BackspaceSendsCtrlH ? 1 : 0);
    Ini.WriteInteger(Section, "LocalEcho", Settings.LocalEcho ? 1 : 0);
    Ini.WriteInteger(Section, "LineMode", Settings.LineMode ? 1 : 0);
    Ini.WriteInteger(Section, "Timestamps", Settings.Timestamps ? 1 : 0);
    Ini.WriteInteger(Section, "Scrollback", Settings.Scrollback);
    Ini.WriteInteger(Section, "FontSize", Settings.FontSize);
    Ini.WriteInteger(Section, "Scheme", static_cast<int32_t>(Settings.Scheme));
    Ini.WriteString(Section, "LogFile", Settings.LogFile);
    Ini.WriteString(Section, "History", JoinHistory(Settings.History));
}
