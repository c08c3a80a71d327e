// The receive box's font: monospaced as the system's fixed font, and no font file opened twice
// for the Chinese that the box and the interface both draw.

#include "RecvFontUnit.h"
#include "WindowFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>

namespace {

bool IsFontFile(const std::string& Path) {
    for (const char* Ending : {".ttf", ".ttc", ".otf", ".otc"})
        if (Path.ends_with(Ending))
            return true;
    return false;
}

// How many times each font file is mapped into this process.
std::map<std::string, int> FontFileMappings() {
    std::map<std::string, int> Count;
    std::ifstream Maps("/proc/self/maps");
    std::string Line;
    while (std::getline(Maps, Line)) {
        const size_t Slash = Line.find('/');
        if (Slash != std::string::npos && IsFontFile(Line.substr(Slash)))
            ++Count[Line.substr(Slash)];
    }
    return Count;
}

// Whether Qt's font database lists a fixed-pitch family. No font is loaded to find out: a
// font loaded here would stay open for the test of the mapped font files.
bool AnyFixedPitchFamily() {
    const QStringList Families = QFontDatabase::families();
    return std::any_of(Families.begin(), Families.end(),
                       [](const QString& Family) { return QFontDatabase::isFixedPitch(Family); });
}

// Whatever fonts are installed: the system's fixed font when Qt lays it out fixed-pitch (with
// fonts-noto-mono, fontconfig lists Noto Sans Mono without its spacing, and it is not), else a
// family that is, at the system font's size.
TEST_F(TWindowTest, ReceiveBoxIsMonospacedInTheSystemsFixedFont) {
    TfrmMain& W = StartWindow();
    const QFontInfo Box(W.mmoRecv->font());
    const QFontInfo Fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(Box.pointSizeF(), Fixed.pointSizeF());
    if (Fixed.fixedPitch()) {
        EXPECT_EQ(Utf8(Box.family()), Utf8(Fixed.family()));
    }
    if (Fixed.fixedPitch() || AnyFixedPitchFamily()) {
        EXPECT_TRUE(Box.fixedPitch()) << Utf8(Box.family());
    }
}

// Both ways of the choice, whatever the system's own fixed font is: a proportional font named
// as the system's fixed font gives way to a fixed-pitch family at its size, and a fixed-pitch
// one is kept. Only fonts the window has loaded already are named.
TEST_F(TWindowTest, ReceiveBoxFontReplacesOnlyASystemFontThatIsNotFixedPitch) {
    TfrmMain& W = StartWindow();
    if (!AnyFixedPitchFamily())
        GTEST_SKIP() << "no fixed-pitch font on this system";
    QFont Proportional = W.font();
    Proportional.setPointSize(13);
    if (QFontInfo(Proportional).fixedPitch())
        GTEST_SKIP() << "the interface's font is fixed-pitch here";
    const QFontInfo Replaced(RecvBoxFont(W.font(), Proportional));
    EXPECT_TRUE(Replaced.fixedPitch()) << Utf8(Replaced.family());
    EXPECT_EQ(Replaced.pointSize(), 13);

    QFont Monospaced(QFontInfo(W.mmoRecv->font()).family());
    Monospaced.setPointSize(13);
    ASSERT_TRUE(QFontInfo(Monospaced).fixedPitch()) << Utf8(QFontInfo(Monospaced).family());
    const QFontInfo Kept(RecvBoxFont(W.font(), Monospaced));
    EXPECT_EQ(Utf8(Kept.family()), Utf8(QFontInfo(Monospaced).family()));
    EXPECT_EQ(Kept.pointSize(), 13);
}

TEST_F(TWindowTest, ReceiveBoxDrawsChineseWithTheInterfacesFontFile) {
    TfrmMain& W = StartWindow();
    const QString Chinese = ChineseFamilyOf(W.font());
    if (Chinese.isEmpty())
        GTEST_SKIP() << "no font on this system draws Chinese";
    EXPECT_EQ(Utf8(ChineseFamilyOf(W.mmoRecv->font())), Utf8(Chinese));

    // Both fonts have now laid out Chinese, which opens the faces they draw it with. (The window
    // is not painted: Qt paints with threads ThreadSanitizer cannot follow.)
    for (const auto& [File, Mappings] : FontFileMappings())
        EXPECT_EQ(Mappings, 1) << File;
}

} // namespace
