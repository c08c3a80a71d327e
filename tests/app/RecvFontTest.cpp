// The receive box's font: monospaced as the system's fixed font, and no font file opened twice
// for the Chinese that the box and the interface both draw.

#include "RecvFontUnit.h"
#include "WindowFixture.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QPlainTextEdit>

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

TEST_F(TWindowTest, ReceiveBoxIsMonospacedInTheSystemsFixedFont) {
    TfrmMain& W = StartWindow();
    const QFontInfo Box(W.mmoRecv->font());
    const QFontInfo Fixed(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    EXPECT_EQ(Utf8(Box.family()), Utf8(Fixed.family()));
    EXPECT_TRUE(Box.fixedPitch());
    EXPECT_EQ(Box.pointSizeF(), Fixed.pointSizeF());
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
