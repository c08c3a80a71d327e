/*
 * Copies the console's settings between a TTermSettings and one section of an ini file. Loading
 * gives each missing key a default and forces numbers into the range the program accepts, so a
 * hand-edited file cannot bring in a wild size or scheme. Saving writes the values as they are and
 * relies on the next load for those limits. Geometry and history pass through base64, which keeps
 * arbitrary bytes on one line of text.
 */
#include "TermSettingsUnit.h"

#include "SettingsSectionUnit.h"

#include <algorithm>

namespace {

const std::string Section = "Terminal";

// The history as one value: each line in base64, the lines joined by blanks.
std::string JoinHistory(const std::vector<std::string>& Lines) {
    // Base64 has no blank in its alphabet, so a blank inside a line cannot be taken for the
    // separator: "ls" and "ps" give "bHM= cHM=". An empty line encodes to nothing and does not
    // come back from SplitHistory.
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
    // The oldest lines stand first, so the surplus goes from the front: of 130 lines the first 30
    // are erased.
    if (Lines.size() > static_cast<size_t>(TTermSettings::MostHistory))
        Lines.erase(Lines.begin(), Lines.end() - TTermSettings::MostHistory);
    return Lines;
}

} // namespace

TTermSettings LoadTermSettings(const std::string& IniFileName) {
    const TSettingsSection Ini(IniFileName, Section);
    TTermSettings Settings;
    // Encoding stands for the whole section, since SaveTermSettings writes it every time.
    Settings.Present = Ini.HasAny({"Encoding"});
    Settings.Open = Ini.ReadBool("Open", false);
    Settings.Geometry =
        QByteArray::fromBase64(QByteArray::fromStdString(Ini.ReadString("Geometry", "")));
    Settings.Encoding =
        Ini.ReadInteger("Encoding", 0) == 1 ? TTermEncoding::Utf8 : TTermEncoding::Gbk;
    Settings.BackspaceSendsCtrlH = Ini.ReadInteger("Backspace", 0) == 1;
    Settings.LocalEcho = Ini.ReadBool("LocalEcho", false);
    Settings.LineMode = Ini.ReadBool("LineMode", false);
    Settings.Timestamps = Ini.ReadBool("Timestamps", false);
    Settings.Scrollback =
        std::clamp<int32_t>(Ini.ReadInteger("Scrollback", TTermEmulator::DefaultScrollback),
                            TTermEmulator::LeastScrollback, TTermEmulator::MostScrollback);
    Settings.FontSize = std::clamp<int32_t>(
        Ini.ReadInteger("FontSize", 11), TTermSettings::LeastFontSize, TTermSettings::MostFontSize);
    // Clamped before the cast, so the enum holds one of its three values: a stored 7 becomes 2,
    // Dark.
    Settings.Scheme =
        static_cast<TTermScheme>(std::clamp<int32_t>(Ini.ReadInteger("Scheme", 0), 0, 2));
    Settings.LogFile = Ini.ReadString("LogFile", "");
    Settings.History = SplitHistory(Ini.ReadString("History", ""));
    return Settings;
}

void SaveTermSettings(const std::string& IniFileName, const TTermSettings& Settings) {
    TSettingsSection Ini(IniFileName, Section);
    Ini.WriteBool("Open", Settings.Open);
    Ini.WriteString("Geometry", Settings.Geometry.toBase64().toStdString());
    Ini.WriteInteger("Encoding", Settings.Encoding == TTermEncoding::Utf8 ? 1 : 0);
    Ini.WriteBool("Backspace", Settings.BackspaceSendsCtrlH);
    Ini.WriteBool("LocalEcho", Settings.LocalEcho);
    Ini.WriteBool("LineMode", Settings.LineMode);
    Ini.WriteBool("Timestamps", Settings.Timestamps);
    Ini.WriteInteger("Scrollback", Settings.Scrollback);
    Ini.WriteInteger("FontSize", Settings.FontSize);
    Ini.WriteInteger("Scheme", static_cast<int32_t>(Settings.Scheme));
    Ini.WriteString("LogFile", Settings.LogFile);
    Ini.WriteString("History", JoinHistory(Settings.History));
}
