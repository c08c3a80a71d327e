// The top-level error box: its text, its caption, and what reaches it.

#include "CodePageUnit.h"
#include "ErrorBoxUnit.h"
#include "SysUtilsUnit.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace {

// Message holds the GBK bytes handed to ErrorBoxText and Shown the Qt string it must give back, so
// each row checks the conversion as well as the full stop.
struct TFullStopCase {
    const char* What;
    std::string Message; // GBK
    QString Shown;
};

TEST(ErrorBoxTest, AddsAFullStopUnlessTheLastCharacterSortsAtOrBelowIt) {
    // The rule is a comparison, not a test for punctuation: a stop is added when the last
    // character is above '.' (0x2E). A blank (0x20) and '-' (0x2D) sort below it and stay bare,
    // '/' (0x2F) gets one, and an empty message stays empty.
    const TFullStopCase Cases[] = {
        {"plain text", "'$zz' is not a valid integer value",
         QStringLiteral("'$zz' is not a valid integer value.")},
        {"ends in a full stop", "done.", QStringLiteral("done.")},
        {"ends in a minus, below the full stop", "a-", QStringLiteral("a-")},
        {"ends in a blank", "File handle is not a comm handle ",
         QStringLiteral("File handle is not a comm handle ")},
        {"ends in a slash, above the full stop", "a/", QStringLiteral("a/.")},
        {"empty", "", QString()},
        {"Chinese, converted from GBK", Utf8ToGbk("COM3打开串口出错"),
         QStringLiteral("COM3打开串口出错.")},
    };
    for (const TFullStopCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(ErrorBoxText(Case.Message), Case.Shown);
    }
}

class ErrorBoxHookTest : public testing::Test {
protected:
    void SetUp() override {
        // The hook captures this, so TearDown has to clear it before the fixture dies; a later
        // error would otherwise append to destroyed lists.
        SetErrorBoxHook([this](const QString& Caption, const QString& Text) {
            Captions << Caption;
            Texts << Text;
        });
    }
    void TearDown() override { SetErrorBoxHook(nullptr); }
    QStringList Captions;
    QStringList Texts;
};

TEST_F(ErrorBoxHookTest, RunGuardedStopsTheExceptionAndShowsIt) {
    bool After = false;
    RunGuarded([&] {
        throw EConvertError(InvalidIntegerMessage("$hello"));
        // Not reached, as the throw leaves the lambda here; After staying false shows that
        // RunGuarded does not resume the work.
        After = true;
    });
    EXPECT_FALSE(After);
    EXPECT_EQ(Texts, QStringList{QStringLiteral("'$hello' is not a valid integer value.")});
    EXPECT_EQ(Captions, QStringList{QCoreApplication::applicationName()});
}

TEST_F(ErrorBoxHookTest, NothingIsShownWithoutAFailure) {
    bool Ran = false;
    RunGuarded([&] { Ran = true; });
    EXPECT_TRUE(Ran);
    EXPECT_TRUE(Texts.isEmpty());
}

TEST_F(ErrorBoxHookTest, ShowsAnyExceptionHandedOver) {
    ShowException(std::make_exception_ptr(std::runtime_error("broken")));
    // An int has no what() to read, so the fixed text stands in for the message.
    ShowException(std::make_exception_ptr(42));
    EXPECT_EQ(Texts,
              (QStringList{QStringLiteral("broken."), QStringLiteral("Unknown exception.")}));
}

} // namespace
