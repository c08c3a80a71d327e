#pragma once
// Runs one Lua 5.4 script at a time on the owner's (main) thread, as a coroutine: a call that
// waits (expect, expecthex, recv, sleep, brk) yields, and the event loop resumes the script
// when its frame has come or its time is up, so the program stays responsive. A script that
// runs RunawayMs without yielding is stopped (a count hook), and its memory is bounded by an
// allocator limit. Received frames come from the traffic record, as it cuts them.
//
// Texts are GBK: the script's source, its strings, what it prints and the messages.

#include "ScriptInboxUnit.h"
#include "ScriptPortUnit.h"
#include "TrafficRecorderUnit.h"

#include <QObject>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QTimer;
struct lua_State;
struct lua_Debug;

enum class TScriptEndKind {
    Finished, // the script came to its end
    Exited,   // exit(n)
    Failed,   // an error, a runaway loop or too much memory
    Stopped,  // Stop()
};

struct TScriptEnd {
    TScriptEndKind Kind = TScriptEndKind::Finished;
    int Status = 0;      // the exit status: exit(n), 0 at the end, 1 on an error or a stop
    std::string Message; // the error, with the script's name and line (GBK)
    int Line = 0;        // the script's line of the error; 0 when none is known
};

class TScriptEngine : public QObject, private ITrafficListener {
public:
    static constexpr size_t DefaultMemoryLimit = size_t{64} << 20;
    static constexpr int DefaultRunawayMs = 1000;
    static constexpr int DefaultTimeoutMs = 1000;

    // Port and Recorder must outlive the engine.
    TScriptEngine(IScriptPort& Port, TTrafficRecorder& Recorder, QObject* Owner = nullptr);
    ~TScriptEngine() override;

    // Compiles Source and runs it until it first waits or ends. Name is how messages name the
    // script; Args are args[1]... (args[0] is Name). A script that does not compile ends
    // at once (OnEnd). A running script is stopped first.
    void Start(const std::string& Source, const std::string& Name,
               const std::vector<std::string>& Args = {});
    // Ends a running script (OnEnd, Stopped); one inside a call ends as that call returns.
    void Stop();
    bool Running() const { return FLua != nullptr; }

    void SetMemoryLimit(size_t Bytes) { FMemoryLimit = Bytes; }
    void SetRunawayMs(int Milliseconds) { FRunawayMs = Milliseconds; }
    size_t MemoryUsed() const { return FUsed; }

    // print(...): one line, without its line break.
    std::function<void(const std::string& Line)> OnPrint;
    // The script has ended; the engine may start another from here.
    std::function<void(const TScriptEnd& End)> OnEnd;

private:
    // What the script waits for; Ready: nothing more, it is to be resumed.
    enum class TWait { None, Sleep, Break, Text, Hex, Frame, Ready };

    void FrameClosed(const TTrafficFrame& Frame) override;
    void Resume();
    void ResumeSoon();
    void EndAtNextInstruction(lua_State* L, const std::string& Text);
    void Finish(TScriptEnd End);
    void CloseState();
    TScriptEnd FailureEnd(int Status);
    bool TryWait(); // the awaited frame is here: FResult holds it
    void StartWait(TWait Kind, int64_t Milliseconds);
    void TimeUp();

    static TScriptEngine* Of(lua_State* L);
    static void* Allocate(void* Self, void* Block, size_t OldSize, size_t NewSize);
    static void Hook(lua_State* L, lua_Debug* Debug);
    static void CheckCanWait(lua_State* L, const char* Call);
    static int Wait(lua_State* L, TWait Kind, int64_t Milliseconds);
    static int ContinueWait(lua_State* L, int Status, intptr_t Context);
    template <class TBody> static int Guarded(lua_State* L, TBody&& Body);
    void OpenLibraries();
    void SetArgs(const std::string& Name, const std::vector<std::string>& Args);

    // The script's calls.
    static int ApiSend(lua_State* L);
    static int ApiSendHex(lua_State* L);
    static int ApiExpect(lua_State* L);
    static int ApiExpectHex(lua_State* L);
    static int ApiRecv(lua_State* L);
    static int ApiSleep(lua_State* L);
    static int ApiCrc16(lua_State* L);
    static int ApiSum8(lua_State* L);
    static int ApiDtr(lua_State* L);
    static int ApiRts(lua_State* L);
    static int SetLine(lua_State* L, void (IScriptPort::*Set)(bool));
    static int ApiBrk(lua_State* L);
    static int ApiOpen(lua_State* L);
    static int ApiClose(lua_State* L);
    static int ApiNote(lua_State* L);
    static int ApiPlot(lua_State* L);
    static int ApiPrint(lua_State* L);
    static int ApiExit(lua_State* L);
    static int ApiSetMetatable(lua_State* L);
    static int ApiLoadText(lua_State* L);

    IScriptPort& FPort;
    TTrafficRecorder& FRecorder;
    QTimer* FTimer;

    lua_State* FLua = nullptr;
    lua_State* FThread = nullptr; // the script's coroutine
    std::string FName;
    size_t FMemoryLimit = DefaultMemoryLimit;
    size_t FUsed = 0;
    size_t FLimitNow = SIZE_MAX; // FMemoryLimit once the script runs
    bool FRefused = false;       // the allocator refused a block
    int FRunawayMs = DefaultRunawayMs;
    std::chrono::steady_clock::time_point FResumedAt;
    bool FRunaway = false;
    bool FInResume = false;
    bool FStopAsked = false;
    // The script is being ended: the hook raises FEndText at every instruction, so that no
    // pcall keeps it going.
    bool FEnding = false;
    std::string FEndText;
    std::string FRunawayText; // the messages, in the language of the run
    std::string FStopText;
    bool FResumeQueued = false;
    uint64_t FRun = 0; // counts the starts, so that a resume queued for one run skips the next
    std::optional<int> FExitStatus;

    TScriptInbox FInbox;
    TWait FWait = TWait::None;
    std::string FWaitText;
    std::vector<int> FWaitPattern;
    std::optional<std::string> FResult; // what the wait returns; none for nil
    std::string FFailure;               // a C++ failure on its way to the script as an error
};
