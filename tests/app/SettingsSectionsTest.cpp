// Every section of Config.ini follows one read rule: a lab's prepared file beside an installed
// program is what each section reads while the user's own file does not exist yet.

#include "LanguageUnit.h"
#include "LinesSettingsUnit.h"
#include "SendListSettingsUnit.h"
#include "SettingsTestDir.h"
#include "SysParametersUnit.h"
#include "TrafficSettingsUnit.h"
#include "WaveSettingsUnit.h"

#include <gtest/gtest.h>

namespace {

// Writes one prepared ini file with six sections, points a settings store at it beside a user path
// that has no file, and checks that the values come back through the store and through five
// separate section loaders. The loaders are given only the user's path, so the prepared values
// must reach them by way of the location handed to the store.
class SettingsSectionsTest : public SettingsTestDir {};

TEST_F(SettingsSectionsTest, EverySectionReadsThePreparedFileWhileTheUsersOwnDoesNotExist) {
    const std::string Prepared = (Dir / "lab-Config.ini").string();
    // Only the path is built; the test must not create this file, or its premise is gone.
    const std::string Own = (Dir / "own" / "Config.ini").string();
    WriteAll(Prepared, "[Param]\nComName=/dev/ttyUSB3\n"
                       "[Traffic]\nLogFile=/srv/lab/port.log\nModbus=1\n"
                       "[Lines]\nDTR=0\nNewLine=2\n"
                       "[SendList]\nLoop=1\nRounds=5\n"
                       "[Interface]\nLanguage=en\n"
                       "[Plot]\nFormat=1\nOpen=1\n");
    // The one place where the prepared path is passed on, so it stays ahead of the loaders below.
    TSysParameters Store(nullptr, TSettingsLocation{Own, (Dir / "own").string(), Prepared});
    Store.LoadParams();
    EXPECT_EQ(Store.ComName, "/dev/ttyUSB3");

    const TTrafficSettings Traffic = LoadTrafficSettings(Own);
    EXPECT_TRUE(Traffic.Present);
    EXPECT_EQ(Traffic.LogFile, "/srv/lab/port.log") << "the lab's log is written";
    EXPECT_TRUE(Traffic.Modbus);
    const TLinesSettings Lines = LoadLinesSettings(Own);
    EXPECT_TRUE(Lines.Present);
    EXPECT_FALSE(Lines.Dtr);
    EXPECT_EQ(Lines.NewLine, 2);
    const TSendListSettings SendList = LoadSendListSettings(Own);
    EXPECT_TRUE(SendList.Loop);
    EXPECT_EQ(SendList.Rounds, 5);
    EXPECT_EQ(LoadLanguageSetting(Own), TLanguage::English);
    const TWaveSettings Plot = LoadWaveSettings(Own);
    EXPECT_TRUE(Plot.Present);
    EXPECT_TRUE(Plot.Open);
}

} // namespace
