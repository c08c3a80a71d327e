// The send list's file: what it looks like, that any text comes back exactly, and the errors
// for a file a person got wrong.

#include "CodePageUnit.h"
#include "SendListFileUnit.h"
#include "SettingsTestDir.h"

#include <sys/stat.h>

namespace {

// Takes UTF-8, as the literals in this file are, and converts the name and data to GBK, the form
// the items hold. The defaults match what Parse gives for columns that are left out, and some rows
// below rely on that, so changing one changes what they expect.
TSendItem Item(const std::string& NameUtf8, bool Hex, const std::string& DataUtf8,
               TSendCheck Check = TSendCheck::None, int32_t Delay = 1000, bool Selected = true) {
    TSendItem Result;
    Result.Selected = Selected;
    Result.Name = Utf8ToGbk(NameUtf8);
    Result.Hex = Hex;
    Result.Data = Utf8ToGbk(DataUtf8);
    Result.Check = Check;
    Result.Delay = Delay;
    return Result;
}

// Texts that a careless format would change: separators of INI and CSV, quotes of both kinds,
// backslashes and escapes, blanks at the ends, GBK text (乗 ends in the byte of a backslash).
std::vector<TSendItem> AwkwardItems() {
    // "\\r\\n" here is backslashes and letters, not control bytes, and must be stored as typed;
    // "\t" is a real tab. The delays include both ends of the allowed range, 0 and 3600000.
    return {
        Item("读寄存器", true, "01 03 00 00 00 02", TSendCheck::Crc16, 500),
        Item("a=b; c", false, "key=value;x", TSendCheck::Sum, 0, false),
        Item("\"quoted\"", false, "say \"hi\", 'there'", TSendCheck::None, 3600000),
        Item("  blanks  ", false, "  AT\\r\\n  ", TSendCheck::None, 1),
        Item("back\\slash\\", false, "C:\\\\dir\\x41\\", TSendCheck::None, 20),
        Item("乗中文，逗号", false, "温度\\t乗\\n", TSendCheck::Crc16, 7),
        Item("", true, "", TSendCheck::None, 0),
        Item(",", false, "\"", TSendCheck::Sum, 2),
        Item("\t", false, "#;[section]", TSendCheck::None, 3),
    };
}

TEST(SendListFileTest, AnyTextComesBackExactly) {
    const std::vector<TSendItem> Items = AwkwardItems();
    // Comparing whole items checks the flags, checksum kind and delay as well as the texts.
    EXPECT_EQ(SendListFile::Parse(SendListFile::Format(Items)), Items);
    EXPECT_TRUE(SendListFile::Parse(SendListFile::Format({})).empty());
}

TEST(SendListFileTest, IsReadableCsvWithOneLineAnItem) {
    const std::string Text = SendListFile::Format({
        Item("读寄存器", true, "01 03 00 00 00 02", TSendCheck::Crc16, 500),
        Item("AT, with comma", false, "AT\\r\\n", TSendCheck::None, 1000, false),
        Item(" q\"", false, "x", TSendCheck::Sum, 0),
    });
    // A field is quoted only when it needs it. The comma in the second name and the quote in the
    // third force quotes, and the inner quote is doubled, so the name blank-q-quote is written as
    // " q""". Backslashes need none. The delay is in milliseconds and the checksum kind is a word.
    EXPECT_EQ(Text, "选用,名称,十六进制,数据,校验,延时(ms)\n"
                    "1,读寄存器,1,01 03 00 00 00 02,CRC16,500\n"
                    "0,\"AT, with comma\",0,AT\\r\\n,无,1000\n"
                    "1,\" q\"\"\",0,x,校验和,0\n");
}

// Reading is more lenient than writing: columns are found by their header names, so they may be
// reordered or left out, and blank lines are skipped. A line break inside quotes belongs to the
// field and keeps its form, CR LF or LF. The GBK row has nothing that announces its encoding, so
// the reader has to tell it from the bytes.
TEST(SendListFileTest, ReadsWhatAPersonOrASpreadsheetWrites) {
    struct TCase {
        const char* What;
        std::string Text;
        std::vector<TSendItem> Items;
    };
    const TSendItem Plain = Item("n", true, "01", TSendCheck::Sum, 5);
    const TCase Cases[] = {
        {"CR LF lines, byte-order mark, blank lines",
         "\xEF\xBB\xBF选用,名称,十六进制,数据,校验,延时(ms)\r\n\r\n1,n,1,01,校验和,5\r\n\r\n",
         {Plain}},
        {"columns in another order, blanks around flags and numbers",
         "数据,延时(ms),校验,名称,十六进制,选用\n01, 5 ,校验和,n, 1,1\n",
         {Plain}},
        {"columns left out take a new item's values",
         "名称,数据\nn,AT\n",
         {Item("n", true, "AT", TSendCheck::None, 1000, true)}},
        {"no last line feed", "名称,数据\nn,01", {Item("n", true, "01")}},
        {"a quoted field over lines",
         "名称,十六进制,数据\n\"two\nlines\",0,\"a\r\nb\"\n",
         {Item("two\nlines", false, "a\r\nb")}},
        {"a quote inside an unquoted field",
         "名称,数据\nsay \"x\",01\n",
         {Item("say \"x\"", true, "01")}},
        {"GBK file", Utf8ToGbk("名称,数据\n中文,01\n"), {Item("中文", true, "01")}},
        {"empty file", "", {}},
        {"header only", "选用,名称,十六进制,数据,校验,延时(ms)\n", {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        EXPECT_EQ(SendListFile::Parse(Case.Text), Case.Items);
    }
}

TEST(SendListFileTest, ABadFileNamesItsLineAndWhatIsWrong) {
    const std::string Header = "选用,名称,十六进制,数据,校验,延时(ms)\n";
    struct TCase {
        std::string Text;
        std::string Message;
    };
    const TCase Cases[] = {
        {"名称,Data\n", "第1行：未知的列“Data”"},
        {"名称,数据,名称\n", "第1行：重复的列“名称”"},
        {Header + "1,a,1,01,无,5\n1,b,1\n", "第3行：应有 6 个字段，实有 3 个"},
        {Header + "yes,a,1,01,无,5\n", "第2行：“选用”应为 0 或 1"},
        {Header + "1,a,2,01,无,5\n", "第2行：“十六进制”应为 0 或 1"},
        {Header + "1,a,1,01,crc,5\n", "第2行：“校验”应为 无、校验和 或 CRC16"},
        {Header + "1,a,1,01,无,-1\n", "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "1,a,1,01,无,3600001\n", "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "1,a,1,01,无,\n", "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "1,a,1,01,无,1e3\n", "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "1,a,1,01,无,x99999999999999999999999\n",
         "第2行：“延时(ms)”应为 0 到 3600000 的整数"},
        {Header + "1,\"a\nb,1,01,无,5\n", "第2行：引号没有闭合"},
        {Header + "1,\"a\"b,1,01,无,5\n", "第2行：引号后应为逗号或行尾"},
        {Header + "1,\"a\nb\",1,01,无,5\n1,a,1,01,无,x\n",
         "第4行：“延时(ms)”应为 0 到 3600000 的整数"},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Text);
        try {
            SendListFile::Parse(Case.Text);
            // Reached only when Parse accepts the bad text; without it such a row would pass
            // silently.
            ADD_FAILURE() << "no error";
        } catch (const Exception& Error) {
            // Messages arrive in GBK and are converted to compare with the UTF-8 literals.
            EXPECT_EQ(GbkToUtf8(Error.what()), Case.Message);
        }
    }
}

TEST(SendListFileTest, HoldsAtMostAThousandItems) {
    std::vector<TSendItem> Items(MaxSendItems, Item("n", true, "01"));
    EXPECT_EQ(SendListFile::Parse(SendListFile::Format(Items)).size(), MaxSendItems);
    Items.push_back(Item("n", true, "01"));
    try {
        SendListFile::Parse(SendListFile::Format(Items));
        ADD_FAILURE() << "no error";
    } catch (const Exception& Error) {
        EXPECT_EQ(GbkToUtf8(Error.what()), "第1002行：多于 1000 条");
    }
}

// Only the last extension of the file name is replaced: x.tar.ini keeps ".tar". A dot in a folder
// name does not count, nor does one that starts the file name, so ".velmora" is kept whole and the
// new ending is added to it.
TEST(SendListFileTest, LivesBesideTheSettingsFile) {
    struct TCase {
        std::string Ini;
        std::string List;
    };
    const TCase Cases[] = {
        {"/opt/velmora/Config.ini", "/opt/velmora/Config.sendlist.csv"},
        {"/home/u/.config/velmora/Config.ini", "/home/u/.config/velmora/Config.sendlist.csv"},
        {"Config.ini", "Config.sendlist.csv"},
        {"/tmp/a.b/settings", "/tmp/a.b/settings.sendlist.csv"},
        {"/tmp/.velmora", "/tmp/.velmora.sendlist.csv"},
        {"/tmp/x.tar.ini", "/tmp/x.tar.sendlist.csv"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(SendListFile::FileNameBeside(Case.Ini), Case.List) << Case.Ini;
}

class SendListFileDirTest : public SettingsTestDir {};

TEST_F(SendListFileDirTest, SavesAndLoadsTheFile) {
    const std::string Path = (Dir / "Config.sendlist.csv").string();
    const std::vector<TSendItem> Items = AwkwardItems();
    SendListFile::Save(Path, Items);
    EXPECT_EQ(ReadAll(Path), SendListFile::Format(Items));
    EXPECT_EQ(SendListFile::Load(Path), Items);
    // Saving again replaces the file whole.
    SendListFile::Save(Path, {Items[0]});
    // The second list is much shorter than the first, so leftovers of the old file would show up
    // as extra items or a parse error.
    EXPECT_EQ(SendListFile::Load(Path), std::vector<TSendItem>{Items[0]});
}

// Load puts the file name before the reason, whether that comes from the system or from the parser
// with its line number. Save has its own wording, and it does not create the missing folder "no".
TEST_F(SendListFileDirTest, FailuresNameTheFile) {
    const std::string Missing = (Dir / "none.csv").string();
    try {
        SendListFile::Load(Missing);
        ADD_FAILURE() << "no error";
    } catch (const Exception& Error) {
        EXPECT_EQ(GbkToUtf8(Error.what()), Missing + "：No such file or directory");
    }
    const std::string Bad = (Dir / "bad.csv").string();
    WriteAll(Bad, "名称,x\n");
    try {
        SendListFile::Load(Bad);
        ADD_FAILURE() << "no error";
    } catch (const Exception& Error) {
        EXPECT_EQ(GbkToUtf8(Error.what()), Bad + "：第1行：未知的列“x”");
    }
    const std::string NoFolder = (Dir / "no" / "list.csv").string();
    try {
        SendListFile::Save(NoFolder, {});
        ADD_FAILURE() << "no error";
    } catch (const Exception& Error) {
        EXPECT_EQ(std::string(Error.what()), "Unable to write to " + NoFolder);
    }
}

} // namespace

namespace {

// The fixture is built anew for each test, so Store starts without a loaded list. Within a test it
// remembers what was loaded and whether that failed, and Save decides by it what to do with the
// file.
class SendListStoreTest : public SettingsTestDir {
protected:
    std::string ListPath() const { return (Dir / "Config.sendlist.csv").string(); }
    TSendListStore Store;
};

TEST_F(SendListStoreTest, WritesOnlyAListThatChanged) {
    // A program that never used the list leaves no file.
    Store.Load(ListPath());
    // A file that does not exist is an empty list, not an error.
    EXPECT_TRUE(Store.LoadError().empty());
    Store.Save({});
    EXPECT_FALSE(std::filesystem::exists(ListPath()));

    // A file written by hand stays byte for byte while the list is not changed.
    const std::string ByHand = "名称,数据\r\n读,01 03\r\n";
    // With two columns and CR LF endings this differs from what Format would write, so any rewrite
    // would change the bytes and be noticed below.
    WriteAll(ListPath(), ByHand);
    Store.Load(ListPath());
    ASSERT_EQ(Store.Items().size(), 1u);
    Store.Save(Store.Items());
    EXPECT_EQ(ReadAll(ListPath()), ByHand);

    std::vector<TSendItem> Changed = Store.Items();
    Changed[0].Delay = 5;
    Store.Save(Changed);
    // Once an item changes, the file is written in Format's own layout, and the handwritten
    // columns and line endings are gone.
    EXPECT_EQ(ReadAll(ListPath()), SendListFile::Format(Changed));
}

// The user's broken file must survive. Saving the still empty list changes nothing and leaves it
// in place; the first save with items moves it to the same name plus ".bad" and then writes the
// new list.
TEST_F(SendListStoreTest, AFileThatCannotBeReadIsPutAsideNotOverwritten) {
    const std::string Broken = "名称,数据\n\"unclosed,01\n";
    WriteAll(ListPath(), Broken);
    Store.Load(ListPath());
    EXPECT_EQ(GbkToUtf8(Store.LoadError()), ListPath() + "：第2行：引号没有闭合");
    EXPECT_TRUE(Store.Items().empty());
    Store.Save({});
    EXPECT_EQ(ReadAll(ListPath()), Broken);

    const std::vector<TSendItem> Items = {Item("n", true, "01")};
    Store.Save(Items);
    EXPECT_EQ(ReadAll(ListPath() + ".bad"), Broken);
    EXPECT_EQ(SendListFile::Load(ListPath()), Items);
    // The successful save also clears the load error, so the store now counts as in step with its
    // file.
    EXPECT_TRUE(Store.LoadError().empty());
}

} // namespace
