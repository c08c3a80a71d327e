/*
 * Gives each test its own temporary directory as the current one, and a main window built on the
 * Config.ini path in it. SetUp creates the directory, the error box hook and the global
 * CommManager; a test then calls WriteConfig if it needs settings, and StartWindow before anything
 * that uses Window. Received blocks and handlers go in through RunGuarded, and hooked error texts
 * collect in Errors. TearDown undoes it all, window first.
 */
#include "WindowFixture.h"

#include "CodePageUnit.h"
#include "CommManagerUnit.h"
#include "ErrorBoxUnit.h"
#include "LanguageUnit.h"
#include "StatusTextUnit.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

std::string Utf8(const QString& Text) {
    return Text.toStdString();
}

void TWindowTest::SetUp() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable string; afterwards
    // Template holds the real directory name.
    std::string Template = (std::filesystem::temp_directory_path() / "velmora-app-XXXXXX").string();
    ASSERT_NE(mkdtemp(Template.data()), nullptr);
    Dir = Template;
    ConfigPath = Path("Config.ini");
    FOldDir = std::filesystem::current_path().string();
    std::filesystem::current_path(Dir);
    // The hook captures this fixture, so TearDown must remove it before the fixture is gone.
    SetErrorBoxHook([this](const QString&, const QString& Text) { Errors << Text; });
    CommManager = new TCommManager(nullptr);
}

void TWindowTest::TearDown() {
    // The window goes while CommManager and the hook still exist, so an error box raised during
    // its destruction still lands in Errors.
    CloseWindow();
    // The window applied its language; the next test starts as the process did.
    RemoveLanguageCatalogues();
    delete CommManager;
    CommManager = nullptr;
    SetErrorBoxHook(nullptr);
    // The process has to leave Dir before Dir is deleted.
    std::filesystem::current_path(FOldDir);
    std::error_code Ignored;
    // A test may have taken the write permission away to make a save fail.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, Ignored);
    std::filesystem::remove_all(Dir, Ignored);
}

void TWindowTest::WriteConfig(const std::string& ComName, int BaudRate, int Parity) {
    WriteFile(ConfigPath, "[Param]\nComName=" + ComName + "\nBaudRate=" + std::to_string(BaudRate) +
                              "\nParity=" + std::to_string(Parity) + "\n");
}

TfrmMain& TWindowTest::StartWindow(std::optional<QString> PortName,
                                   std::optional<int32_t> BaudRate) {
    Window = std::make_unique<TfrmMain>(ConfigPath);
    Window->ChooseAtStart(std::move(PortName), BaudRate);
    // Shown (FormShow runs) but never painted: Qt paints with a pool of threads whose locking
    // ThreadSanitizer cannot see in the uninstrumented Qt libraries.
    Window->setUpdatesEnabled(false);
    Window->show();
    QCoreApplication::processEvents();
    return *Window;
}

void TWindowTest::CloseWindow() {
    Window.reset();
}

std::string TWindowTest::Panel(int Index) const {
    return GbkToUtf8(StatusPanelText(Window->statHint, Index));
}

void TWindowTest::Deliver(const std::string& Bytes) {
    const TBytes Data(Bytes.begin(), Bytes.end());
    RunGuarded([&] {
        // The length is passed as 16 bits, so Bytes may hold at most 65535 bytes; 65536 would
        // arrive as length 0.
        Window->DataNotify(nullptr, static_cast<uint16_t>(Data.size()), Data, Utf8ToGbk("接收"));
    });
}

void TWindowTest::Notify(const std::string& Bytes) {
    Deliver(Bytes);
    // A timeout marks the test as failed but lets it go on.
    EXPECT_TRUE(WaitForReceiveBox());
}

bool TWindowTest::WaitForReceiveBox() {
    return PumpUntil([&] { return !Window->RecvViewPending(); }, 5s);
}

void TWindowTest::Run(void (TfrmMain::*Handler)(QObject*)) {
    RunGuarded([&] { (Window.get()->*Handler)(Window.get()); });
}

std::string TWindowTest::ReadFile(const std::string& FileName) {
    std::ifstream File(FileName, std::ios::binary);
    // A file that cannot be opened reads as an empty string; Exists tells the two cases apart.
    return {std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
}

void TWindowTest::WriteFile(const std::string& FileName, const std::string& Bytes) {
    std::ofstream File(FileName, std::ios::binary | std::ios::trunc);
    File << Bytes;
}

bool TWindowTest::Exists(const std::string& FileName) {
    struct stat Info {};
    return stat(FileName.c_str(), &Info) == 0;
}
