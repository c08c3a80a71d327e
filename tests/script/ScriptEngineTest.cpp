// The engine against a port that records what the script asks of it, with frames put into a
// traffic record by hand: the calls, waiting without blocking, errors with their lines, and
// scripts that loop or eat memory.

#include "CodePageUnit.h"
#include "PtyDevice.h"
#include "ScriptEngineUnit.h"

#include <QCoreApplication>
#include <QTimer>

#include "CaseName.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Everything stays in memory, where a test can compare it. Calls made through different methods
// share one list, which keeps their relative order; sent bytes go to Sent, one string per send.
class TRecordingPort : public IScriptPort {
public:
    bool Send(const TBytes& Bytes) override {
        // A closed port shows here as an exception, while Break reports the same state by
        // returning false.
        if (!Opened)
            throw Exception("no port");
        Sent.emplace_back(Bytes.begin(), Bytes.end());
        return true;
    }
    void SetDtr(bool On) override { Calls.push_back(On ? "dtr 1" : "dtr 0"); }
    void SetRts(bool On) override { Calls.push_back(On ? "rts 1" : "rts 0"); }
    // The call is recorded before the state is reported, so a break asked of a closed port still
    // appears in Calls.
    bool Break(uint32_t Milliseconds) override {
        Calls.push_back("brk " + std::to_string(Milliseconds));
        return Opened;
    }
    void Open(const std::string& Name, std::optional<int32_t> BaudRate) override {
        // The one name that fails. It throws before anything is recorded, so Calls and Opened stay
        // as they were.
        if (Name == "/dev/none")
            throw Exception("/dev/none 打开串口失败");
        Calls.push_back("open " + Name + (BaudRate ? " " + std::to_string(*BaudRate) : ""));
        Opened = true;
    }
    void Close() override {
        Calls.push_back("close");
        Opened = false;
    }
    void Note(const std::string& Text) override { Calls.push_back("note " + Text); }
    void Plot(size_t Channel, double Value) override {
        // std::to_string writes a double with six decimals: 1.5 is recorded as "1.500000".
        Calls.push_back("plot " + std::to_string(Channel) + " " + std::to_string(Value));
    }

    // Open from the start, so a script may send without calling open() first.
    bool Opened = true;
    std::vector<std::string> Sent;
    std::vector<std::string> Calls;
};

// Port and Recorder must stay declared before Engine, which is built from them and has to be
// destroyed before them. Run does not clear End, so a test runs one script: a second Run would
// find the first one's result still there and not wait for its own.
class ScriptEngine : public testing::Test {
protected:
    ScriptEngine() {
        Engine.OnPrint = [this](const std::string& Line) { Printed.push_back(Line); };
        // End is the result and also the sign that the script is over, which is what PumpUntil
        // waits for.
        Engine.OnEnd = [this](const TScriptEnd& Result) { End = Result; };
    }

    // Runs Source until it ends (or Limit passes); the end.
    TScriptEnd Run(const std::string& Source, std::vector<std::string> Args = {},
                   std::chrono::milliseconds Limit = 10s) {
        Engine.Start(Source, "t.lua", Args);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and Run has to return
        // one. After a timeout value_or hands back a default end instead of reading an empty
        // optional.
        EXPECT_TRUE(PumpUntil([this] { return End.has_value(); }, Limit)) << Source;
        return End.value_or(TScriptEnd{});
    }
    // A frame as the record cuts it: received, then ended.
    void Receive(const std::string& Bytes) {
        Recorder.Received(Bytes, nullptr, 0);
        Recorder.EndOpenFrame();
    }

    TRecordingPort Port;
    TTrafficRecorder Recorder;
    TScriptEngine Engine{Port, Recorder};
    std::vector<std::string> Printed;
    std::optional<TScriptEnd> End;
};

// The raw string passes the backslashes on to Lua, which reads them as decimal: "\132\10" is 84
// 0A. sum8 keeps the low byte of the sum: 128 + 128 = 256 gives 0, and 17 + 3 + 107 + 3 gives 130.
TEST_F(ScriptEngine, CallsReachThePortAndChecksumsAreTheProgramsOwn) {
    const TScriptEnd Result = Run(R"(
        local req = "\1\3\0\0\0\1"
        assert(crc16(req) == "\132\10", "crc16")          -- register 0A84, low byte first
        assert(crc16("123456789") == "\55\75", "check")   -- 4B37
        assert(sum8("\128\128") == "\0" and sum8("\17\3\0\107\0\3") == "\130", "sum8")
        assert(send(req .. crc16(req)) == true)
        assert(sendhex("01 02 0a") == true)
        dtr(false) rts(1) dtr(0) rts(true)
        note("开始") plot(2, 1.5)
        print("n", 1, nil, true)
        print(args[0], args[1], args[2], #args)
        close() assert(open() == true) assert(open("/dev/x", 115200) == true)
        local ok, why = open("/dev/none")
        print(ok, why)
    )",
                                  {"a1", "二"});
    EXPECT_EQ(Result.Kind, TScriptEndKind::Finished) << Result.Message;
    EXPECT_EQ(Result.Status, 0);
    // The first send is the six request bytes plus their CRC. It contains zero bytes, so the
    // expected string needs its explicit length of 8.
    EXPECT_EQ(Port.Sent, (std::vector<std::string>{std::string("\1\3\0\0\0\1\x84\x0A", 8),
                                                   std::string("\1\2\n", 3)}));
    // dtr(0) must switch the line off although Lua itself counts 0 as true. Channels are counted
    // from 1 in the script and from 0 at the port, so plot(2, 1.5) arrives as channel 1. The
    // failed open leaves no entry.
    EXPECT_EQ(Port.Calls, (std::vector<std::string>{"dtr 0", "rts 1", "dtr 0", "rts 1", "note 开始",
                                                    "plot 1 1.500000", "close", "open ",
                                                    "open /dev/x 115200"}));
    // The script's name sits at args[0], which Lua's # does not count, hence 2 for two arguments.
    // A failed open returns nil and the message instead of raising an error.
    EXPECT_EQ(Printed, (std::vector<std::string>{"n\t1\tnil\ttrue", "t.lua\ta1\t二\t2",
                                                 "nil\t/dev/none 打开串口失败"}));
}

struct TEndCase {
    const char* Source;
    TScriptEndKind Kind;
    int Status;
    int Line;
    const char* MessagePart;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TEndCase. Failures then show the script rather than the bytes of the struct.
void PrintTo(const TEndCase& Case, std::ostream* Out) {
    *Out << Case.Source;
}

// WithParamInterface adds only the parameter; TestWithParam would bring in a second testing::Test
// base beside the one from ScriptEngine.
class ScriptEnds : public ScriptEngine, public testing::WithParamInterface<TEndCase> {};

TEST_P(ScriptEnds, WithTheirStatusAndTheLineOfTheError) {
    const TScriptEnd Result = Run(GetParam().Source);
    EXPECT_EQ(Result.Kind, GetParam().Kind) << Result.Message;
    EXPECT_EQ(Result.Status, GetParam().Status);
    EXPECT_EQ(Result.Line, GetParam().Line) << Result.Message;
    EXPECT_NE(Result.Message.find(GetParam().MessagePart), std::string::npos) << Result.Message;
}

// An exit must get through whatever surrounds it: pcall does not catch it, and table.sort does not
// swallow it from its comparison function. Line is 0 unless the script failed, and each failure
// has status 1. load still takes source text, as exit(6) shows, but not a precompiled chunk.
const TEndCase EndCases[] = {
    {"local x = 1\n", TScriptEndKind::Finished, 0, 0, ""},
    {"exit(3)\nprint('not reached')", TScriptEndKind::Exited, 3, 0, ""},
    {"pcall(exit, 4)\nerror('not reached')", TScriptEndKind::Exited, 4, 0, ""},
    {"table.sort({3, 2, 1}, function() exit(5) end)", TScriptEndKind::Exited, 5, 0, ""},
    {"exit(true)", TScriptEndKind::Exited, 0, 0, ""},
    {"x = 1\n\nerror('bad value')", TScriptEndKind::Failed, 1, 3, "t.lua:3: bad value"},
    {"x = = 1", TScriptEndKind::Failed, 1, 1, "t.lua:1:"},
    {"\nlocal t = nil\nt.x = 1", TScriptEndKind::Failed, 1, 3, "attempt to index"},
    {"error({})", TScriptEndKind::Failed, 1, 1, "table"},
    {"sendhex('01 zz')", TScriptEndKind::Failed, 1, 1, "'$zz' is not a valid integer value"},
    {"exit(256)", TScriptEndKind::Failed, 1, 1, "status from 0 to 255"},
    {"coroutine.wrap(function() sleep(1) end)()", TScriptEndKind::Failed, 1, 1, "sleep"},
    {"os.exit(1)", TScriptEndKind::Failed, 1, 1, "exit"}, // os.exit would end the program
    {"io.write('x')", TScriptEndKind::Failed, 1, 1, "io"},
    {"assert(load(string.dump(function() end)))()", TScriptEndKind::Failed, 1, 1, "binary"},
    {"assert(load('exit(6)'))()", TScriptEndKind::Exited, 6, 0, ""},
    {"loadfile()", TScriptEndKind::Failed, 1, 1, "string expected"},
};

// Named by their place in the table: the sources are no names.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptEnds, testing::ValuesIn(EndCases),
                         [](const auto& Info) { return "Case" + std::to_string(Info.index); });

// The timers are set before Run because they fire inside the event loop it pumps. "login:" is
// spread over "log" and "in: "; expect returns only the frame that completes it and uses up both,
// so the two later waits time out with nil.
TEST_F(ScriptEngine, ExpectFindsTextAcrossFramesThatCameBeforeAndDuringTheCall) {
    QTimer::singleShot(5, [this] { Receive("log"); });
    QTimer::singleShot(40, [this] { Receive("in: "); });
    const TScriptEnd Result = Run(R"(
        -- "log" came while the script slept: it counts.
        sleep(20)
        local frame = expect("login:", 2000)
        print(frame)
        print(expect("never", 30))
        print(recv(30))
    )",
                                  {});
    EXPECT_EQ(Result.Kind, TScriptEndKind::Finished) << Result.Message;
    EXPECT_EQ(Printed, (std::vector<std::string>{"in: ", "nil", "nil"}));
}

// expecthex passes over "skipped" for good and takes the four-byte frame, so the next recv gets
// "last". The script prints the length, 4, since the bytes are not text.
TEST_F(ScriptEngine, RecvAndExpecthexTakeFramesInOrder) {
    Engine.Start(R"(
        print(recv(2000))
        print(#expecthex("01 03 ?? ??", 2000))
        print(recv(2000))
    )",
                 "t.lua");
    Receive("first");
    Receive("skipped");
    Receive(std::string("\1\3\xAA\xBB", 4));
    Receive("last");
    ASSERT_TRUE(PumpUntil([this] { return End.has_value(); }));
    EXPECT_EQ(End->Kind, TScriptEndKind::Finished) << End->Message;
    EXPECT_EQ(Printed, (std::vector<std::string>{"first", "4", "last"}));
}

// Both other entries are recorded before the answer, so recv would print one of them if it
// counted.
TEST_F(ScriptEngine, SentFramesAndEventsAreNoAnswer) {
    Engine.Start("print(recv(2000))", "t.lua");
    Recorder.Sent("echo", TCommTime::Now());
    Recorder.Event("port opened");
    Receive("answer");
    ASSERT_TRUE(PumpUntil([this] { return End.has_value(); }));
    EXPECT_EQ(Printed, (std::vector<std::string>{"answer"}));
}

TEST_F(ScriptEngine, AWaitingScriptLeavesTheEventLoopFreeAndStops) {
    Engine.Start("while true do sleep(5) end", "t.lua");
    int Ticks = 0;
    QTimer Tick;
    QObject::connect(&Tick, &QTimer::timeout, [&] { ++Ticks; });
    Tick.start(1);
    EXPECT_TRUE(PumpUntil([&] { return Ticks >= 20; }, 5s));
    EXPECT_TRUE(Engine.Running());
    EXPECT_FALSE(End.has_value());
    // No events are pumped between Stop and the checks: the end has to be reported before Stop
    // returns.
    Engine.Stop();
    ASSERT_TRUE(End.has_value());
    EXPECT_EQ(End->Kind, TScriptEndKind::Stopped);
    EXPECT_FALSE(Engine.Running());
}

// If pcall could hold the error, the outer loop would just start the inner one again and the
// script would never end.
TEST_F(ScriptEngine, ARunawayLoopIsStoppedAfterASecondEvenUnderPcall) {
    const auto Began = std::chrono::steady_clock::now();
    const TScriptEnd Result =
        Run("local n = 0\nwhile true do\n  pcall(function() while true do n = n + 1 end end)\nend");
    const auto Took = std::chrono::steady_clock::now() - Began;
    EXPECT_EQ(Result.Kind, TScriptEndKind::Failed);
    EXPECT_NE(Result.Message.find(Utf8ToGbk("1 秒")), std::string::npos) << Result.Message;
    // The cut may fall on the outer loop or inside the pcall, so the exact line is not fixed.
    EXPECT_GE(Result.Line, 2);
    EXPECT_GE(Took, 1s);
    EXPECT_LT(Took, 5s);
}

// Four rounds add up to about 400 ms, twice the limit, so the script can finish only if sleep(0)
// starts the count again.
TEST_F(ScriptEngine, TimeCountsFromTheLastYield) {
    Engine.SetRunawayMs(200);
    // Each stretch runs about 100 ms between waits: never 200 ms without yielding.
    const TScriptEnd Result = Run(R"(
        for round = 1, 4 do
            local t = os.clock()
            while os.clock() - t < 0.1 do end
            sleep(0)
        end
    )");
    EXPECT_EQ(Result.Kind, TScriptEndKind::Finished) << Result.Message;
}

struct TMemoryCase {
    const char* Name;
    const char* Source;
};

class ScriptMemory : public ScriptEngine, public testing::WithParamInterface<TMemoryCase> {};

// The limit is set before the script starts and is 8 x 1,048,576 = 8,388,608 bytes. The use must
// still be within it after the failure.
TEST_P(ScriptMemory, IsBoundedWithAClearError) {
    Engine.SetMemoryLimit(size_t{8} << 20);
    const TScriptEnd Result = Run(GetParam().Source);
    EXPECT_EQ(Result.Kind, TScriptEndKind::Failed);
    EXPECT_NE(Result.Message.find("8 MiB"), std::string::npos) << Result.Message;
    EXPECT_LE(Engine.MemoryUsed(), size_t{8} << 20);
}

// The limit is met in different ways: by a single request far above it, by many small allocations,
// and by doubling, where the 23rd result alone would be 8 MiB of text.
const TMemoryCase MemoryCases[] = {
    {"one big string", "local s = string.rep('x', 100000000)"},
    {"a growing table", "local t = {} while true do t[#t + 1] = tostring(#t) .. 'xxxxxxxx' end"},
    {"strings doubled", "local s = 'x' while true do s = s .. s end"},
};

// Test names may not contain blanks, so "one big string" becomes "one_big_string". Two
// descriptions must not turn into the same name.
INSTANTIATE_TEST_SUITE_P(Cases, ScriptMemory, testing::ValuesIn(MemoryCases),
                         [](const auto& Info) { return CaseName(Info.param.Name); });

// Lua runs finalizers with its hooks off: one that loops would hold the program for good.
TEST_F(ScriptEngine, AFinalizerIsRefused) {
    const TScriptEnd Result = Run("local mt = {}\nsetmetatable({}, mt)\nsetmetatable({}, {__gc = "
                                  "function() while true do end end})");
    EXPECT_EQ(Result.Kind, TScriptEndKind::Failed);
    EXPECT_EQ(Result.Line, 3);
    EXPECT_NE(Result.Message.find("__gc"), std::string::npos) << Result.Message;
}

// The recording port returns from Break at once, so the 60 ms must be waited by the engine. A
// brk() without a time asks for 250 ms, and the closed port's false reaches the script.
TEST_F(ScriptEngine, BreakWaitsForItsTime) {
    const auto Began = std::chrono::steady_clock::now();
    const TScriptEnd Result = Run("assert(brk(60) == true)\nclose()\nassert(brk() == false)");
    EXPECT_EQ(Result.Kind, TScriptEndKind::Finished) << Result.Message;
    EXPECT_GE(std::chrono::steady_clock::now() - Began, 60ms);
    EXPECT_EQ(Port.Calls, (std::vector<std::string>{"brk 60", "close", "brk 250"}));
}

} // namespace
