// Loading a file into the send box, and the browse dialog's filter.

#include "CodePageUnit.h"
#include "SendFileUnit.h"
#include "SysUtilsUnit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

// Checks the rewriting of the browse dialog's filter and the loading of a file as text. The
// fixture gives each test a directory of its own, Load writes the given bytes there and reads them
// back through LoadSendFileText, and TearDown removes the directory.
TEST(SendFileTest, FilterBecomesQtForm) {
    EXPECT_EQ(ToQtFileFilter(SendFileFilter),
              QStringLiteral("文本类型 (*.txt);;全部支持类型 (*.txt *.c *.pas *.cpp *.ini *.log "
                             "*.html *.htm *.xml)"));
}

class SendFileLoadTest : public testing::Test {
protected:
    void SetUp() override {
        std::string Template =
            (std::filesystem::temp_directory_path() / "velmora-sendfile-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's, so it needs a writable buffer.
        ASSERT_NE(mkdtemp(Template.data()), nullptr);
        Dir = Template;
    }
    void TearDown() override {
        // With an error code remove_all reports a failure there instead of throwing out of the
        // cleanup.
        std::error_code Ignored;
        std::filesystem::remove_all(Dir, Ignored);
    }
    QString Load(const std::string& Bytes) {
        const std::string Name = Dir + "/f.txt";
        // The unnamed stream closes at the end of this statement, so the bytes are in the file
        // before it is loaded.
        std::ofstream(Name, std::ios::binary) << Bytes;
        return LoadSendFileText(QString::fromStdString(Name));
    }
    std::string Dir;
};

TEST_F(SendFileLoadTest, DecodesUtf8OrElseCodePage936) {
    struct TCase {
        const char* What;
        std::string Bytes;
        QString Text;
    };
    const TCase Cases[] = {
        {"UTF-8", "\xE4\xB8\xAD 01\r\n02", QStringLiteral("中 01\n02")},
        {"UTF-8 with a byte-order mark",
         "\xEF\xBB\xBF"
         "ab",
         QStringLiteral("ab")},
        {"GBK", Utf8ToGbk("中文") + "\n", QStringLiteral("中文\n")},
        {"ASCII with lone carriage returns", "a\rb", QStringLiteral("a\nb")},
        {"empty", "", QString()},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(Load(Case.Bytes), Case.Text);
    }
}

TEST_F(SendFileLoadTest, MissingFileFails) {
    const QString Name = QString::fromStdString(Dir + "/none.txt");
    try {
        LoadSendFileText(Name);
        // Reached only when nothing was thrown.
        FAIL() << "no failure";
    } catch (const Exception& Error) {
        EXPECT_EQ(std::string(Error.what()),
                  "Cannot open file \"" + Dir + "/none.txt\". No such file or directory");
    }
}

} // namespace
