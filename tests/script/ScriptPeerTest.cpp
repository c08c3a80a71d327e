// Scripts run by the program itself (velmora --no-window, with no display and no session bus)
// against real peers on pseudo-terminals that socat makes: a libmodbus slave the script polls
// and writes, and a bash it logs in to with expect. And the exit status of every kind of end.

#include "ChildProcess.h"

#include <modbus/modbus.h>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

std::string TempDir() {
    char Template[] = "/tmp/velmora-script-XXXXXX";
    const char* Made = mkdtemp(Template);
    return Made != nullptr ? Made : "";
}

void WriteText(const std::string& Path, const std::string& Text) {
    std::ofstream(Path, std::ios::binary) << Text;
}

bool Exists(const std::string& Path) {
    struct stat Info {};
    return stat(Path.c_str(), &Info) == 0;
}

bool WaitFor(const std::function<bool()>& Done, std::chrono::milliseconds Limit = 10s) {
    const auto Until = std::chrono::steady_clock::now() + Limit;
    while (!Done()) {
        if (std::chrono::steady_clock::now() > Until)
            return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// The test's environment without a display or a session bus, as on a lab's CI machine.
std::vector<std::string> HeadlessEnvironment() {
    std::vector<std::string> Environment;
    for (char** Entry = environ; *Entry != nullptr; ++Entry) {
        const std::string Text = *Entry;
        if (Text.rfind("DISPLAY=", 0) != 0 && Text.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
            Text.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0 &&
            Text.rfind("QT_QPA_PLATFORM=", 0) != 0)
            Environment.push_back(Text);
    }
    return Environment;
}

class ScriptPeer : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Dir.empty()); }
    void TearDown() override {
        Socat.reset();
        std::system(("rm -rf '" + Dir + "'").c_str());
    }
    // velmora --no-window [--port PORT] --script FILE ARGS...: its exit code.
    std::optional<int> RunScript(const std::string& Source, const std::string& Port = {},
                                 std::chrono::milliseconds Limit = 20s) {
        const std::string File = Dir + "/t.lua";
        WriteText(File, Source);
        std::vector<std::string> Arguments = {"--no-window"};
        if (!Port.empty())
            Arguments.insert(Arguments.end(), {"--port", Port});
        Arguments.insert(Arguments.end(), {"--script", File, "arg1"});
        TChildProcess Program(VELMORA_PROGRAM_PATH, Arguments, HeadlessEnvironment());
        const std::optional<int> Code = Program.WaitForExit(Limit);
        Output = Program.RestOfOutput();
        Errors = Program.AllErrors();
        return Code;
    }
    // socat with its first address a pseudo-terminal reached through Link.
    void StartSocat(const std::string& Link, const std::string& Other) {
        Socat = std::make_unique<TChildProcess>(
            "/usr/bin/socat", std::vector<std::string>{"PTY,link=" + Link + ",raw,echo=0", Other});
        ASSERT_TRUE(WaitFor([&] { return Exists(Link); })) << Socat->AllErrors();
    }

    std::string Dir = TempDir();
    std::unique_ptr<TChildProcess> Socat;
    std::string Output;
    std::string Errors;
};

// A Modbus RTU slave (address 1) of libmodbus on its own thread, until destroyed.
class TModbusSlave {
public:
    explicit TModbusSlave(const std::string& Device) {
        FContext = modbus_new_rtu(Device.c_str(), 9600, 'N', 8, 1);
        FMap = modbus_mapping_new(0, 0, 10, 0);
        FMap->tab_registers[0] = 1234;
        FMap->tab_registers[1] = 40000;
        modbus_set_slave(FContext, 1);
        modbus_set_indication_timeout(FContext, 0, 100'000);
        Connected = modbus_connect(FContext) == 0;
        if (Connected)
            FThread = std::thread([this] { Serve(); });
    }
    ~TModbusSlave() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
        modbus_close(FContext);
        modbus_mapping_free(FMap);
        modbus_free(FContext);
    }
    // After the slave has stopped (or while nobody writes).
    uint16_t Register(int Address) const { return FMap->tab_registers[Address]; }
    void Stop() {
        FStop = true;
        if (FThread.joinable())
            FThread.join();
    }
    bool Connected = false;

private:
    void Serve() {
        uint8_t Query[MODBUS_RTU_MAX_ADU_LENGTH];
        while (!FStop) {
            const int Length = modbus_receive(FContext, Query);
            if (Length > 0)
                modbus_reply(FContext, Query, Length, FMap);
        }
    }
    modbus_t* FContext = nullptr;
    modbus_mapping_t* FMap = nullptr;
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

TEST_F(ScriptPeer, PollsALibmodbusSlaveChecksItsRegistersAndWritesOne) {
    const std::string Program = Dir + "/velmora-port";
    const std::string Slave = Dir + "/slave-port";
    StartSocat(Program, "PTY,link=" + Slave + ",raw,echo=0");
    TModbusSlave Modbus(Slave);
    ASSERT_TRUE(Modbus.Connected);
    const std::optional<int> Code = RunScript(R"(
        local read = "\1\3\0\0\0\2"
        assert(send(read .. crc16(read)))
        local answer = expecthex("01 03 04 ?? ?? ?? ?? ?? ??", 3000)
        if not answer then print("no answer") exit(2) end
        if crc16(answer:sub(1, 7)) ~= answer:sub(8, 9) then print("bad crc") exit(3) end
        local r0 = answer:byte(4) * 256 + answer:byte(5)
        local r1 = answer:byte(6) * 256 + answer:byte(7)
        print("registers", r0, r1)
        if r0 ~= 1234 or r1 ~= 40000 then exit(4) end
        local write = "\1\6\0\5\18\52" -- register 5 = 0x1234
        send(write .. crc16(write))
        if not expecthex("01 06 00 05 12 34 ?? ??", 3000) then print("no echo") exit(5) end
        print("written")
    )",
                                              Program);
    ASSERT_EQ(Code, 0) << Output << Errors;
    EXPECT_EQ(Output, "registers\t1234\t40000\nwritten\n");
    Modbus.Stop();
    EXPECT_EQ(Modbus.Register(5), 0x1234);
}

TEST_F(ScriptPeer, LogsInToABashWithExpect) {
    const std::string Link = Dir + "/bash-port";
    StartSocat(Link, "EXEC:/bin/bash --norc --noprofile -i,pty,setsid,ctty,stderr");
    // The port's open drops what the shell wrote before it, so the script sets a prompt of its
    // own (the user's, root's or another's differ). The prompts are written split in the
    // commands, so that the shell's echo of a command line does not hold them.
    const std::optional<int> Code = RunScript(R"(
        send("PS1='rea''dy> '\r")
        if not expect("ready> ", 5000) then print("no prompt") exit(2) end
        send("read -p 'log''in: ' U; read -p 'Pass''word: ' P; " ..
             "[ \"$P\" = secret ] && echo \"wel\"\"come $U\"\r")
        if not expect("login: ", 5000) then print("no login") exit(3) end
        send("alice\r")
        if not expect("Password: ", 5000) then print("no password") exit(4) end
        send("secret\r")
        if not expect("welcome alice", 5000) then print("not in") exit(5) end
        send("exit\r")
        print("logged in")
    )",
                                              Link);
    EXPECT_EQ(Code, 0) << Output << Errors;
    EXPECT_EQ(Output, "logged in\n");
}

struct TStatusCase {
    const char* Name;
    const char* Source;
    int Status;
    const char* Printed;
    const char* ErrorPart;
};

class ScriptStatus : public ScriptPeer, public testing::WithParamInterface<TStatusCase> {};

TEST_P(ScriptStatus, IsTheProgramsExitCode) {
    const std::optional<int> Code = RunScript(GetParam().Source);
    EXPECT_EQ(Code, GetParam().Status) << Output << Errors;
    EXPECT_EQ(Output, GetParam().Printed);
    EXPECT_NE(Errors.find(GetParam().ErrorPart), std::string::npos) << Errors;
}

const TStatusCase StatusCases[] = {
    {"end", "print(args[1])", 0, "arg1\n", ""},
    {"exit", "print('a') exit(7) print('b')", 7, "a\n", ""},
    {"error", "\nerror('broken')", 1, "", "t.lua:2: broken"},
    {"syntax", "x = = 1", 1, "", "t.lua:1:"},
    {"runaway", "while true do end", 1, "", "1 秒"},
    {"memory", "local s = 'x' while true do s = s .. s end", 1, "", "64 MiB"},
    {"open fails", "local ok, why = open('/nonexistent/port')\nprint(ok)\nexit(ok and 0 or 9)", 9,
     "nil\n", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScriptStatus, testing::ValuesIn(StatusCases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

} // namespace
