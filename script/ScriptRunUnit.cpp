/*
 * Loads a script file and runs it to its end in a local event loop, converting text to GBK for the
 * engine and back to UTF-8 for output. The engine's end callback supplies the exit status and
 * leaves the loop. A file that cannot be read or a port that cannot be opened gives status 1
 * before the script starts.
 */
#include "ScriptRunUnit.h"

#include "CodePageUnit.h"
#include "CommManagerUnit.h"
#include "ScriptDirectPortUnit.h"
#include "ScriptEngineUnit.h"
#include "SysUtilsUnit.h"
#include "TrafficRecorderUnit.h"
#include "TrafficTapUnit.h"

#include <QEventLoop>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

std::string ScriptFileText(const std::string& Path) {
    // Cleared so that an older error is not reported; a failed open that sets no errno counts as
    // ENOENT.
    errno = 0;
    std::ifstream File(Path, std::ios::binary);
    if (!File) {
        const int Error = errno != 0 ? errno : ENOENT;
        throw Exception("Cannot open file \"" + Path + "\". " + std::strerror(Error));
    }
    const std::string Bytes{std::istreambuf_iterator<char>(File), std::istreambuf_iterator<char>()};
    if (File.bad())
        throw Exception("Cannot read file \"" + Path + "\". " + std::strerror(EIO));
    return FileTextToUtf8(Bytes);
}

namespace {

void WriteLine(std::FILE* To, const std::string& Utf8) {
    std::fputs(Utf8.c_str(), To);
    std::fputc('\n', To);
    std::fflush(To);
}

} // namespace

int RunScriptWithoutWindow(const TScriptRunOptions& Options, std::FILE* Out, std::FILE* Err) {
    std::string Source;
    try {
        Source = Utf8ToGbk(ScriptFileText(Options.FileName));
    } catch (const std::exception& Error) {
        WriteLine(Err, Error.what());
        return 1;
    }
    TTrafficRecorder Recorder;
    TTrafficTap Tap(Recorder);
    std::unique_ptr<TCommManager> OwnManager;
    if (CommManager == nullptr) {
        OwnManager = std::make_unique<TCommManager>();
        CommManager = OwnManager.get();
    }
    int Status = 1;
    {
        // The inner scope destroys the engine, then the port it refers to, while the recorder and
        // the port manager still exist.
        TScriptDirectPort Port(Recorder);
        TScriptEngine Engine(Port, Recorder);
        QEventLoop Loop;
        bool Ended = false;
        Engine.OnPrint = [Out](const std::string& Line) { WriteLine(Out, GbkToUtf8(Line)); };
        Engine.OnEnd = [&](const TScriptEnd& End) {
            if (!End.Message.empty())
                WriteLine(Err, GbkToUtf8(End.Message));
            Status = End.Status;
            Ended = true;
            Loop.quit();
        };
        bool PortReady = true;
        if (Options.PortName) {
            try {
                Port.Open(Utf8ToGbk(*Options.PortName), Options.BaudRate);
            } catch (const std::exception& Error) {
                WriteLine(Err, GbkToUtf8(Error.what()));
                PortReady = false;
            }
        }
        if (PortReady) {
            std::vector<std::string> Args;
            for (const std::string& Arg : Options.Args)
                Args.push_back(Utf8ToGbk(Arg));
            Engine.Start(Source, Utf8ToGbk(Options.FileName), Args);
            // A script that ends inside Start has already called quit(), which has no effect
            // before exec(); entering the loop then would wait forever.
            if (!Ended)
                Loop.exec();
        }
    }
    // The global must not outlive the manager made here; one that existed before the call stays in
    // place.
    if (OwnManager)
        CommManager = nullptr;
    return Status;
}
