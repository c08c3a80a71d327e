/*
 * Runs one Lua script as a coroutine on the Qt event loop. Start builds the state and resumes the
 * coroutine; a waiting call yields out of it, and a matching received frame, the timer or a queued
 * call resumes it. Frames collect in FInbox, FWait says what the suspended script waits for, and
 * FResult carries the answer from TryWait to ContinueWait. An ending goes through Finish, which
 * closes the state before it calls OnEnd. A count hook stops script code that does not yield, and
 * the allocator bounds its memory.
 */
#include "ScriptEngineUnit.h"

#include "CodePageUnit.h"
#include "ConvertUnit.h"
#include "HexPatternUnit.h"
#include "SysMethodUnit.h"

#include <lua.hpp>

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

// Lua raises its errors and yields with longjmp, past any C++ frame. So the functions below
// that Lua calls keep no object with a destructor alive across a Lua call that may raise or
// yield: C++ work runs inside Guarded, which turns its exceptions into Lua errors once its
// objects are gone, and what a call returns is pushed from the engine's members.

namespace {

// How many Lua instructions run between two looks at the clock in Hook.
constexpr int HookInstructions = 1000;
// QTimer takes its interval as an int, so a longer wait would not survive the cast in StartWait.
constexpr lua_Integer MostMilliseconds = INT_MAX;
constexpr lua_Integer DefaultBreakMs = 250;

std::string Text(const char* Source) {
    return Utf8ToGbk(QCoreApplication::translate("TScriptEngine", Source).toStdString());
}

// The argument comes in GBK, like the result, so it becomes UTF-8 for the QString that replaces
// %1.
std::string Text(const char* Source, const std::string& Argument) {
    return Utf8ToGbk(QCoreApplication::translate("TScriptEngine", Source)
                         .arg(QString::fromStdString(GbkToUtf8(Argument)))
                         .toStdString());
}

lua_Integer CheckMilliseconds(lua_State* L, int Arg, lua_Integer Default) {
    const lua_Integer Value = luaL_optinteger(L, Arg, Default);
    luaL_argcheck(L, Value >= 0 && Value <= MostMilliseconds, Arg, "milliseconds out of range");
    return Value;
}

// A line's state: true or false, or a number (0 is off, as a user of the lines writes it).
bool CheckLineState(lua_State* L) {
    // A missing argument raises an error, while an explicit nil passes and counts as off. Numbers
    // are tested apart because Lua itself takes 0 as true.
    luaL_checkany(L, 1);
    if (lua_type(L, 1) == LUA_TNUMBER)
        return lua_tonumber(L, 1) != 0;
    return lua_toboolean(L, 1) != 0;
}

// The script's line in a message that starts "Name:Line:".
int LineInMessage(const std::string& Message, const std::string& Name) {
    if (Message.compare(0, Name.size() + 1, Name + ":") != 0)
        return 0;
    // With Name "job" and the message "job:12: boom", reading starts at 4, collects 12 and stops
    // at the colon, so the result is 12. The bound on Line ends the loop after nine significant
    // digits, before the int can overflow; a further digit is then no colon and gives 0.
    size_t Pos = Name.size() + 1;
    int Line = 0;
    while (Pos < Message.size() && Message[Pos] >= '0' && Message[Pos] <= '9' && Line < 100'000'000)
        Line = Line * 10 + (Message[Pos++] - '0');
    return Pos < Message.size() && Message[Pos] == ':' ? Line : 0;
}

} // namespace

TScriptEngine::TScriptEngine(IScriptPort& Port, TTrafficRecorder& Recorder, QObject* Owner)
    : QObject(Owner), FPort(Port), FRecorder(Recorder), FTimer(new QTimer(this)) {
    FTimer->setSingleShot(true);
    FTimer->setTimerType(Qt::PreciseTimer);
    connect(FTimer, &QTimer::timeout, this, [this] { TimeUp(); });
}

// Ends a script that is still there without calling OnEnd.
TScriptEngine::~TScriptEngine() {
    FRecorder.RemoveListener(this);
    CloseState();
}

// Lua copies the main thread's extra space into each new thread, so this finds the engine from the
// script's own coroutines too, provided Start stored the pointer before any thread was made.
TScriptEngine* TScriptEngine::Of(lua_State* L) {
    return *static_cast<TScriptEngine**>(lua_getextraspace(L));
}

// Blocks of the script's state, counted; beyond the limit a block is refused and Lua raises its
// memory error.
void* TScriptEngine::Allocate(void* Self, void* Block, size_t OldSize, size_t NewSize) {
    auto* Engine = static_cast<TScriptEngine*>(Self);
    if (Block == nullptr)
        OldSize = 0; // then OldSize tells the kind of object, not a size
    if (NewSize == 0) {
        std::free(Block);
        Engine->FUsed -= OldSize;
        return nullptr;
    }
    // Only growth is held against the limit. With 1000 bytes in use, taking a block from 100 to
    // 300 asks for 1000 - 100 + 300 = 1200 in total. OldSize is subtracted first, which cannot
    // wrap, as that block is already counted.
    if (NewSize > OldSize && Engine->FUsed - OldSize + NewSize > Engine->FLimitNow) {
        Engine->FRefused = true;
        return nullptr;
    }
    void* Moved = std::realloc(Block, NewSize);
    // A failed realloc leaves the old block in place, so the count stays as it was.
    if (Moved != nullptr)
        Engine->FUsed = Engine->FUsed - OldSize + NewSize;
    return Moved;
}

// Called every HookInstructions instructions in normal running, where it only compares the time
// since the last resume with FRunawayMs. Time spent suspended does not count, because Resume sets
// FResumedAt anew.
void TScriptEngine::Hook(lua_State* L, lua_Debug* /*Debug*/) {
    TScriptEngine* Engine = Of(L);
    if (!Engine->FEnding) {
        const auto Ran = std::chrono::steady_clock::now() - Engine->FResumedAt;
        if (Ran < std::chrono::milliseconds(Engine->FRunawayMs))
            return;
        Engine->FRunaway = true;
        Engine->EndAtNextInstruction(L, Engine->FRunawayText);
    }
    // The script may catch the error below with pcall. With the hook now due at every instruction,
    // the error comes again at once, until the script has no handler left.
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    luaL_error(L, "%s", Engine->FEndText.c_str());
}

// Hooks belong to a thread, so both the running coroutine and the script's main one are armed;
// otherwise the script could go on after an inner coroutine failed.
void TScriptEngine::EndAtNextInstruction(lua_State* L, const std::string& Text) {
    FEnding = true;
    FEndText = Text;
    lua_sethook(L, Hook, LUA_MASKCOUNT, 1);
    if (FThread != nullptr && FThread != L)
        lua_sethook(FThread, Hook, LUA_MASKCOUNT, 1);
}

// Returns what Body returns, or raises a Lua error in L. The message is copied to FFailure because
// the exception is gone when its handler ends, and the raise stands outside the handlers so that
// the jump skips no C++ cleanup.
template <class TBody> int TScriptEngine::Guarded(lua_State* L, TBody&& Body) {
    TScriptEngine* Engine = Of(L);
    try {
        return Body();
    } catch (const std::exception& Error) {
        Engine->FFailure = Error.what();
    } catch (...) {
        Engine->FFailure = "unknown failure";
    }
    return luaL_error(L, "%s", Engine->FFailure.c_str());
}

void TScriptEngine::Start(const std::string& Source, const std::string& Name,
                          const std::vector<std::string>& Args) {
    // Ends a suspended earlier script, whose OnEnd is then called before the new run is set up.
    Stop();
    // A new run number makes a resume still queued for an earlier run do nothing.
    ++FRun;
    FName = Name;
    FUsed = 0;
    FLimitNow = SIZE_MAX; // the libraries' own blocks are no part of the script's share
    FRefused = FRunaway = FStopAsked = FEnding = FResumeQueued = false;
    FExitStatus.reset();
    FRunawayText = Text(QT_TRANSLATE_NOOP(
        "TScriptEngine",
        "脚本运行了 1 秒仍未让出（死循环？），已停止。要等待请用 sleep、expect 或 recv。"));
    FStopText = Text(QT_TRANSLATE_NOOP("TScriptEngine", "脚本已停止"));
    FInbox.Clear();
    FWait = TWait::None;
    // Lua allocates through Allocate from this call on, so FUsed and FLimitNow must be set before
    // it.
    FLua = lua_newstate(&TScriptEngine::Allocate, this);
    if (FLua == nullptr) {
        Finish({TScriptEndKind::Failed, 1, Text(QT_TRANSLATE_NOOP("TScriptEngine", "脚本内存不足")),
                0});
        return;
    }
    *static_cast<TScriptEngine**>(lua_getextraspace(FLua)) = this;
    OpenLibraries();
    SetArgs(Name, Args);
    FThread = lua_newthread(FLua);
    luaL_ref(FLua, LUA_REGISTRYINDEX); // keeps the coroutine
    // Text only: a precompiled chunk is not checked by Lua and can break the program.
    const std::string ChunkName = "=" + Name;
    // The "=" makes Lua show the name as it stands in its messages, which is the "Name:Line:" form
    // that LineInMessage looks for.
    const int Loaded =
        luaL_loadbufferx(FThread, Source.data(), Source.size(), ChunkName.c_str(), "t");
    if (Loaded != LUA_OK) {
        Finish(FailureEnd(Loaded));
        return;
    }
    // Coroutines that the script creates inherit this hook from the thread that creates them, so
    // they are timed as well.
    lua_sethook(FThread, Hook, LUA_MASKCOUNT, HookInstructions);
    FLimitNow = FMemoryLimit;
    // Listening starts before the first resume, so that frames arriving while the script runs are
    // kept for its next wait.
    FRecorder.AddListener(this);
    Resume();
}

void TScriptEngine::Stop() {
    if (FLua == nullptr)
        return;
    // A state cannot be closed while lua_resume is still running in it. The script is made to fail
    // instead, and Resume calls Finish once control is back.
    if (FInResume) {
        FStopAsked = true;
        EndAtNextInstruction(FThread, FStopText);
        return;
    }
    Finish({TScriptEndKind::Stopped, 1, FStopText, 0});
}

void TScriptEngine::Resume() {
    if (FLua == nullptr || FInResume)
        return;
    // Cleared before the script runs, so that None after a yield means the script yielded by
    // itself and not through Wait.
    FWait = TWait::None;
    FResumedAt = std::chrono::steady_clock::now();
    FInResume = true;
    int Results = 0;
    const int Status = lua_resume(FThread, nullptr, 0, &Results);
    FInResume = false;
    // The stop and exit requests are looked at before Status, since they too come back as a plain
    // error or yield. A stop wins over an exit status.
    if (FStopAsked) {
        Finish({TScriptEndKind::Stopped, 1, FStopText, 0});
        return;
    }
    if (FExitStatus) {
        Finish({TScriptEndKind::Exited, *FExitStatus, {}, 0});
        return;
    }
    if (Status == LUA_YIELD) {
        // Values given to coroutine.yield() are dropped, which leaves the stack ready for the next
        // resume.
        lua_pop(FThread, Results);
        if (FWait == TWait::None) { // coroutine.yield(): the event loop runs once
            FWait = TWait::Ready;
            ResumeSoon();
        }
        return;
    }
    Finish(Status == LUA_OK ? TScriptEnd{TScriptEndKind::Finished, 0, {}, 0} : FailureEnd(Status));
}

// Resumes from the event loop and not inside the caller, so the script never runs in the middle of
// the recorder's call to FrameClosed. Requests made while one is queued are merged into it.
void TScriptEngine::ResumeSoon() {
    if (FResumeQueued)
        return;
    FResumeQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this, Run = FRun] {
            // A call left from an earlier run must return before it touches FResumeQueued, which
            // by now belongs to another run.
            if (Run != FRun)
                return;
            FResumeQueued = false;
            Resume();
        },
        Qt::QueuedConnection);
}

// Reads the error object and the call stack from FThread, so it has to run before Finish closes
// the state.
TScriptEnd TScriptEngine::FailureEnd(int Status) {
    TScriptEnd End{TScriptEndKind::Failed, 1, {}, 0};
    size_t Length = 0;
    const char* Message =
        lua_type(FThread, -1) == LUA_TSTRING || lua_type(FThread, -1) == LUA_TNUMBER
            ? lua_tolstring(FThread, -1, &Length)
            : nullptr;
    if (Message != nullptr)
        End.Message.assign(Message, Length);
    else
        End.Message = Text(QT_TRANSLATE_NOOP("TScriptEngine", "（错误对象是 %1 值）"),
                           luaL_typename(FThread, -1));
    // The second test covers a script that caught the memory error and raised it again, which
    // arrives with another status. The limit is shown rounded up: 1,500,000 bytes give 2 MiB.
    if (Status == LUA_ERRMEM || (FRefused && End.Message == "not enough memory"))
        End.Message =
            Text(QT_TRANSLATE_NOOP("TScriptEngine", "脚本的内存超过上限 %1 MiB，已停止。"),
                 std::to_string((FMemoryLimit + (1 << 20) - 1) >> 20));
    End.Line = LineInMessage(End.Message, FName);
    lua_Debug Debug;
    // A failed coroutine keeps its stack, so when the message names no line, the innermost
    // function with a current line supplies it. C functions have none and are passed over.
    for (int Level = 0; End.Line == 0 && lua_getstack(FThread, Level, &Debug) != 0; ++Level) {
        if (lua_getinfo(FThread, "l", &Debug) != 0 && Debug.currentline > 0)
            End.Line = Debug.currentline;
    }
    // The prefix is added only when the line came from the stack; a message that already has it is
    // left alone.
    if (End.Line > 0 && LineInMessage(End.Message, FName) == 0)
        End.Message = FName + ":" + std::to_string(End.Line) + ": " + End.Message;
    return End;
}

// OnEnd comes last, when the state is closed and the wait cleared, so a Start made from it finds
// no script to stop. The raised FRun cancels a queued resume.
void TScriptEngine::Finish(TScriptEnd End) {
    FTimer->stop();
    FRecorder.RemoveListener(this);
    CloseState();
    FWait = TWait::None;
    FInbox.Clear();
    ++FRun;
    if (OnEnd)
        OnEnd(End);
}

void TScriptEngine::CloseState() {
    if (FLua == nullptr)
        return;
    // Finalizers the script left run as the state closes: none may loop.
    EndAtNextInstruction(FLua, FStopText);
    // Closing the main state also frees the coroutine, so FThread must not be used afterwards.
    lua_close(FLua);
    FLua = nullptr;
    FThread = nullptr;
}

void TScriptEngine::FrameClosed(const TTrafficFrame& Frame) {
    if (Frame.Direction != TTrafficDirection::Received)
        return;
    FInbox.Add(Frame.Bytes);
    // While the script runs the frame is only stored, because FWait may not describe a finished
    // request yet; Wait looks into the inbox itself before it yields.
    if (!FInResume && TryWait()) {
        FTimer->stop();
        // Ready keeps further frames from replacing FResult before the queued resume, and makes
        // TimeUp ignore a late timeout.
        FWait = TWait::Ready;
        ResumeSoon();
    }
}

// Tries to meet the current wait from the inbox and leaves the answer in FResult. Sleep and Break
// fall to the default, so no frame can cut them short.
bool TScriptEngine::TryWait() {
    switch (FWait) {
    case TWait::Text:
        FResult = FInbox.TakeText(FWaitText);
        return FResult.has_value();
    case TWait::Hex:
        FResult = FInbox.TakeMatching(FWaitPattern);
        return FResult.has_value();
    case TWait::Frame:
        FResult = FInbox.TakeNext();
        return FResult.has_value();
    default:
        return false;
    }
}

void TScriptEngine::StartWait(TWait Kind, int64_t Milliseconds) {
    FWait = Kind;
    FTimer->start(static_cast<int>(Milliseconds));
}

void TScriptEngine::TimeUp() {
    if (FWait == TWait::None || FWait == TWait::Ready)
        return;
    if (FWait == TWait::Text)
        FInbox.Clear(); // what came so far is behind the script now
    // An empty result is how ContinueWait learns of the timeout; it then gives the script nil.
    FResult.reset();
    Resume();
}

// The script may wait only in its own coroutine and outside a call that cannot yield (a
// metamethod, a sort's comparison).
void TScriptEngine::CheckCanWait(lua_State* L, const char* Call) {
    TScriptEngine* Engine = Of(L);
    // A yield from a coroutine of the script's own would go to whoever resumed it and not to the
    // engine, so being yieldable is not enough.
    if (L == Engine->FThread && lua_isyieldable(L) != 0)
        return;
    Engine->FFailure = Text(
        QT_TRANSLATE_NOOP("TScriptEngine", "%1 只能在脚本本身中等待，不能在协程、元方法或回调中"),
        Call);
    luaL_error(L, "%s", Engine->FFailure.c_str());
}

// Call it last in an API function, after CheckCanWait: lua_yieldk does not return, and the script
// goes on in ContinueWait.
int TScriptEngine::Wait(lua_State* L, TWait Kind, int64_t Milliseconds) {
    TScriptEngine* Engine = Of(L);
    Engine->FWait = Kind;
    Engine->FResult.reset();
    // A time of 0 makes the receiving calls a poll: recv(0) gives a stored frame or nil at once.
    // sleep(0) still yields, so the event loop gets its turn.
    if (Engine->TryWait() || (Milliseconds == 0 && Kind != TWait::Sleep && Kind != TWait::Break)) {
        if (!Engine->FResult && Kind == TWait::Text)
            Engine->FInbox.Clear();
        Engine->FWait = TWait::None;
        return ContinueWait(L, LUA_OK, static_cast<intptr_t>(Kind));
    }
    Engine->StartWait(Kind, Milliseconds);
    // The kind travels as the context, because Resume has reset FWait by the time the continuation
    // runs.
    return lua_yieldk(L, 0, static_cast<lua_KContext>(Kind), &TScriptEngine::ContinueWait);
}

int TScriptEngine::ContinueWait(lua_State* L, int /*Status*/, intptr_t Context) {
    TScriptEngine* Engine = Of(L);
    switch (static_cast<TWait>(Context)) {
    case TWait::Sleep:
        return 0;
    case TWait::Break:
        lua_pushboolean(L, 1);
        return 1;
    default:
        // FResult is a member, so nothing is left behind if pushing the string raises a memory
        // error.
        if (Engine->FResult)
            lua_pushlstring(L, Engine->FResult->data(), Engine->FResult->size());
        else
            lua_pushnil(L);
        return 1;
    }
}

void TScriptEngine::OpenLibraries() {
    static const luaL_Reg Libraries[] = {
        {LUA_GNAME, luaopen_base},       {LUA_COLIBNAME, luaopen_coroutine},
        {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math}, {LUA_UTF8LIBNAME, luaopen_utf8},
        {LUA_OSLIBNAME, luaopen_os}};
    for (const luaL_Reg& Library : Libraries) {
        // The 1 also sets the library as a global; the copy left on the stack is popped. The io,
        // package and debug libraries are not opened.
        luaL_requiref(FLua, Library.name, Library.func, 1);
        lua_pop(FLua, 1);
    }
    // Of os, the clock and the calendar: the rest would end, block or change the whole program.
    lua_getglobal(FLua, LUA_OSLIBNAME);
    for (const char* Name : {"execute", "exit", "remove", "rename", "tmpname", "setlocale"}) {
        lua_pushnil(FLua);
        lua_setfield(FLua, -2, Name);
    }
    lua_pop(FLua, 1);
    // Finalizers run with hooks off, so one that loops could not be stopped: a table gets none.
    lua_getglobal(FLua, "setmetatable");
    // The original function becomes upvalue 1, out of the script's reach, and ApiSetMetatable
    // calls it after its check.
    lua_pushcclosure(FLua, ApiSetMetatable, 1);
    lua_setglobal(FLua, "setmetatable");
    // Text chunks only, as for the script itself.
    for (const auto& [Name, ModeArg] : {std::pair{"load", 3}, std::pair{"loadfile", 2}}) {
        lua_getglobal(FLua, Name);
        lua_pushinteger(FLua, ModeArg);
        lua_pushcclosure(FLua, ApiLoadText, 2);
        lua_setglobal(FLua, Name);
    }
    // Replaces the base library's dofile, which would load precompiled files too; this one goes
    // through the loadfile set above.
    luaL_dostring(FLua, "function dofile(name) return assert(loadfile(name))() end");
    static const luaL_Reg Calls[] = {{"send", ApiSend},     {"sendhex", ApiSendHex},
                                     {"expect", ApiExpect}, {"expecthex", ApiExpectHex},
                                     {"recv", ApiRecv},     {"sleep", ApiSleep},
                                     {"crc16", ApiCrc16},   {"sum8", ApiSum8},
                                     {"dtr", ApiDtr},       {"rts", ApiRts},
                                     {"brk", ApiBrk},       {"open", ApiOpen},
                                     {"close", ApiClose},   {"note", ApiNote},
                                     {"plot", ApiPlot},     {"print", ApiPrint},
                                     {"exit", ApiExit}};
    for (const luaL_Reg& Call : Calls) {
        lua_pushcfunction(FLua, Call.func);
        lua_setglobal(FLua, Call.name);
    }
}

// Fills the global args: the script's name at index 0, the arguments from 1. The one extra slot
// reserved is for index 0, which lies outside Lua's array part.
void TScriptEngine::SetArgs(const std::string& Name, const std::vector<std::string>& Args) {
    lua_createtable(FLua, static_cast<int>(Args.size()), 1);
    lua_pushlstring(FLua, Name.data(), Name.size());
    lua_rawseti(FLua, -2, 0);
    for (size_t Index = 0; Index < Args.size(); ++Index) {
        lua_pushlstring(FLua, Args[Index].data(), Args[Index].size());
        lua_rawseti(FLua, -2, static_cast<lua_Integer>(Index + 1));
    }
    lua_setglobal(FLua, "args");
}

int TScriptEngine::ApiSend(lua_State* L) {
    size_t Length = 0;
    const char* Data = luaL_checklstring(L, 1, &Length);
    TScriptEngine* Engine = Of(L);
    // Data points into the Lua string, which stays valid while the argument is on the stack. The
    // copy lives only inside Guarded, so the push afterwards may raise.
    const int Taken = Guarded(L, [&] {
        const TBytes Bytes(Data, Data + Length);
        return Engine->FPort.Send(Bytes) ? 1 : 0;
    });
    lua_pushboolean(L, Taken);
    return 1;
}

int TScriptEngine::ApiSendHex(lua_State* L) {
    const char* Hex = luaL_checkstring(L, 1);
    TScriptEngine* Engine = Of(L);
    const int Taken = Guarded(L, [&] {
        const TBytes Bytes = HexToBytes(Hex);
        return Engine->FPort.Send(Bytes) ? 1 : 0;
    });
    lua_pushboolean(L, Taken);
    return 1;
}

int TScriptEngine::ApiExpect(lua_State* L) {
    size_t Length = 0;
    const char* Wanted = luaL_checklstring(L, 1, &Length);
    const lua_Integer Milliseconds = CheckMilliseconds(L, 2, DefaultTimeoutMs);
    CheckCanWait(L, "expect");
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        // Copied into the engine because later frames are compared with it after this function has
        // been left.
        Engine->FWaitText.assign(Wanted, Length);
        return 0;
    });
    return Wait(L, TWait::Text, Milliseconds);
}

int TScriptEngine::ApiExpectHex(lua_State* L) {
    const char* Pattern = luaL_checkstring(L, 1);
    const lua_Integer Milliseconds = CheckMilliseconds(L, 2, DefaultTimeoutMs);
    CheckCanWait(L, "expecthex");
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        // The pattern is built inside Guarded, so an exception from it becomes an error at the
        // script's call, before any wait begins.
        Engine->FWaitPattern = HexPattern(Pattern);
        return 0;
    });
    return Wait(L, TWait::Hex, Milliseconds);
}

int TScriptEngine::ApiRecv(lua_State* L) {
    const lua_Integer Milliseconds = CheckMilliseconds(L, 1, DefaultTimeoutMs);
    CheckCanWait(L, "recv");
    return Wait(L, TWait::Frame, Milliseconds);
}

int TScriptEngine::ApiSleep(lua_State* L) {
    const lua_Integer Milliseconds = CheckMilliseconds(L, 1, 0);
    CheckCanWait(L, "sleep");
    return Wait(L, TWait::Sleep, Milliseconds);
}

int TScriptEngine::ApiCrc16(lua_State* L) {
    size_t Length = 0;
    const char* Data = luaL_checklstring(L, 1, &Length);
    // A plain array, which needs no destructor, carries the result out to the push that may raise.
    char Crc[2];
    Guarded(L, [&] {
        const TBytes Bytes(Data, Data + Length);
        // The last index is inclusive, so five bytes use 0 to 4 and an empty string gives -1. A
        // CRC of 0x1234 reaches the script as the bytes 34 12.
        const TBytes Check = TSysMethod::CalcCRC16(Bytes, 0, static_cast<int32_t>(Length) - 1);
        Crc[0] = static_cast<char>(Check[1]); // low byte first, as it goes on the line
        Crc[1] = static_cast<char>(Check[0]);
        return 0;
    });
    lua_pushlstring(L, Crc, 2);
    return 1;
}

int TScriptEngine::ApiSum8(lua_State* L) {
    size_t Length = 0;
    const char* Data = luaL_checklstring(L, 1, &Length);
    char Sum = 0;
    Guarded(L, [&] {
        const TBytes Bytes(Data, Data + Length);
        Sum = static_cast<char>(TSysMethod::CalcSum(Bytes, 0, static_cast<int32_t>(Length) - 1));
        return 0;
    });
    lua_pushlstring(L, &Sum, 1);
    return 1;
}

// The argument is checked before Guarded, as a wrong one raises by a jump that must not cross C++
// objects.
int TScriptEngine::SetLine(lua_State* L, void (IScriptPort::*Set)(bool)) {
    const bool On = CheckLineState(L);
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        (Engine->FPort.*Set)(On);
        return 0;
    });
    return 0;
}

int TScriptEngine::ApiDtr(lua_State* L) {
    return SetLine(L, &IScriptPort::SetDtr);
}

int TScriptEngine::ApiRts(lua_State* L) {
    return SetLine(L, &IScriptPort::SetRts);
}

// The break goes on for its time, and the script waits for it to end.
int TScriptEngine::ApiBrk(lua_State* L) {
    const lua_Integer Milliseconds = CheckMilliseconds(L, 1, DefaultBreakMs);
    luaL_argcheck(L, Milliseconds > 0, 1, "milliseconds out of range");
    // Checked before the break starts, so that no break goes out which the script could not wait
    // for.
    CheckCanWait(L, "brk");
    TScriptEngine* Engine = Of(L);
    const int Started = Guarded(
        L, [&] { return Engine->FPort.Break(static_cast<uint32_t>(Milliseconds)) ? 1 : 0; });
    if (Started == 0) {
        lua_pushboolean(L, 0);
        return 1;
    }
    return Wait(L, TWait::Break, Milliseconds);
}

// true, or nil and the reason, as Lua's own io.open answers.
int TScriptEngine::ApiOpen(lua_State* L) {
    const char* Name = luaL_optstring(L, 1, "");
    // Tells a missing rate from a given one: without it the port gets no value, while an explicit
    // 0 is refused.
    const bool HasBaud = !lua_isnoneornil(L, 2);
    const lua_Integer Baud = luaL_optinteger(L, 2, 0);
    luaL_argcheck(L, !HasBaud || (Baud >= 1 && Baud <= INT32_MAX), 2, "baud rate out of range");
    TScriptEngine* Engine = Of(L);
    const int Opened = Guarded(L, [&] {
        // This inner handler turns a failure to open into a return value the script can test;
        // without it, Guarded would raise an error.
        try {
            Engine->FPort.Open(Name, HasBaud ? std::optional<int32_t>(static_cast<int32_t>(Baud))
                                             : std::nullopt);
            return 1;
        } catch (const std::exception& Error) {
            Engine->FFailure = Error.what();
            return 0;
        }
    });
    if (Opened != 0) {
        lua_pushboolean(L, 1);
        return 1;
    }
    lua_pushnil(L);
    lua_pushstring(L, Engine->FFailure.c_str());
    return 2;
}

int TScriptEngine::ApiClose(lua_State* L) {
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        Engine->FPort.Close();
        return 0;
    });
    return 0;
}

int TScriptEngine::ApiNote(lua_State* L) {
    size_t Length = 0;
    // Converts any value and leaves the string on the stack, which keeps Note valid during the
    // call below.
    const char* Note = luaL_tolstring(L, 1, &Length);
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        Engine->FPort.Note(std::string(Note, Length));
        return 0;
    });
    return 0;
}

int TScriptEngine::ApiPlot(lua_State* L) {
    const lua_Integer Channel = luaL_checkinteger(L, 1);
    luaL_argcheck(L, Channel >= 1 && Channel <= 32, 1, "channel from 1 to 32");
    const lua_Number Value = luaL_checknumber(L, 2);
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        // Scripts count channels from 1 to 32, the port from 0 to 31.
        Engine->FPort.Plot(static_cast<size_t>(Channel - 1), static_cast<double>(Value));
        return 0;
    });
    return 0;
}

int TScriptEngine::ApiPrint(lua_State* L) {
    // Counted first, since the buffer may put its own values on the stack.
    const int Count = lua_gettop(L);
    luaL_Buffer Line;
    luaL_buffinit(L, &Line);
    for (int Index = 1; Index <= Count; ++Index) {
        if (Index > 1)
            luaL_addchar(&Line, '\t');
        // May run a __tostring metamethod and raise; luaL_Buffer needs no destructor, so it can
        // stay open across the call. print(1, "a") builds "1", a tab and "a".
        luaL_tolstring(L, Index, nullptr);
        luaL_addvalue(&Line);
    }
    luaL_pushresult(&Line);
    size_t Length = 0;
    const char* Printed = lua_tolstring(L, -1, &Length);
    TScriptEngine* Engine = Of(L);
    Guarded(L, [&] {
        if (Engine->OnPrint)
            Engine->OnPrint(std::string(Printed, Length));
        return 0;
    });
    return 0;
}

int TScriptEngine::ApiSetMetatable(lua_State* L) {
    if (lua_type(L, 2) == LUA_TTABLE) {
        lua_pushliteral(L, "__gc");
        // A raw read, so an __index on the metatable is not consulted. Any value but nil is
        // refused, even false. Lua marks an object for finalization when its metatable is set, so
        // a __gc field added later has no effect.
        if (lua_rawget(L, 2) != LUA_TNIL) {
            Of(L)->FFailure =
                Text(QT_TRANSLATE_NOOP("TScriptEngine", "脚本中的表不能有 __gc 元方法"));
            return luaL_error(L, "%s", Of(L)->FFailure.c_str());
        }
    }
    lua_settop(L, 2);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, 2, 1);
    return 1;
}

// load(chunk [, name [, mode [, env]]]) and loadfile(name [, mode [, env]]) with mode "t";
// upvalue 2 is the mode's position. loadfile needs a name: without one it would read standard
// input and hold the program.
int TScriptEngine::ApiLoadText(lua_State* L) {
    const int ModeArg = static_cast<int>(lua_tointeger(L, lua_upvalueindex(2)));
    if (ModeArg == 2)
        luaL_checkstring(L, 1);
    // load("x") has one argument and is padded to three, with a nil name and the mode "t". Padding
    // stops at the mode, because an env passed as nil would count as given and leave the chunk
    // without globals.
    const int Count = std::max(lua_gettop(L), ModeArg);
    lua_settop(L, Count);
    lua_pushliteral(L, "t");
    lua_replace(L, ModeArg);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, Count, LUA_MULTRET);
    // The call has used up the function and its arguments, so what remains on the stack is exactly
    // its results.
    return lua_gettop(L);
}

// exit([n]): the script ends with status n (0 when not given; true 0, false 1).
int TScriptEngine::ApiExit(lua_State* L) {
    lua_Integer Status = 0;
    if (lua_isboolean(L, 1))
        Status = lua_toboolean(L, 1) != 0 ? 0 : 1;
    else
        Status = luaL_optinteger(L, 1, 0);
    luaL_argcheck(L, Status >= 0 && Status <= 255, 1, "status from 0 to 255");
    TScriptEngine* Engine = Of(L);
    Engine->FExitStatus = static_cast<int>(Status);
    // A yield cannot be caught by pcall, so it leaves the script in one step; Resume then sees
    // FExitStatus and finishes the run.
    if (L == Engine->FThread && lua_isyieldable(L) != 0)
        return lua_yield(L, 0);
    // Where yielding to the engine is impossible, the exit is raised as an error, and the hook
    // repeats it if the script catches it.
    Engine->EndAtNextInstruction(L, "exit");
    return luaL_error(L, "exit");
}
