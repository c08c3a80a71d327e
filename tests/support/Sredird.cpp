#include "Sredird.h"

#include "Ser2Net.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

TSredird::TSredird(std::string DevicePath)
    : FDevicePath(std::move(DevicePath)), FPort(FreeLoopbackPort()) {}

TSredird::~TSredird() {
    Kill();
}

std::string TSredird::Url() const {
    return "rfc2217://127.0.0.1:" + std::to_string(FPort);
}

bool TSredird::Start() {
    Kill();
    const std::string Lock = FDir.filePath("sredird.lock").toStdString();
    const std::string Log = FDir.filePath("socat.log").toStdString();
    // Log level 0: sredird logs to syslog, which a test machine may not have.
    const std::string Listen = "TCP-LISTEN:" + std::to_string(FPort) + ",bind=127.0.0.1,reuseaddr";
    // Debian puts it in /usr/sbin, which a user's PATH may lack.
    const char* Program = access("/usr/sbin/sredird", X_OK) == 0 ? "/usr/sbin/sredird" : "sredird";
    const std::string Run = std::string("EXEC:") + Program + " 0 " + FDevicePath + " " + Lock;
    FPid = fork();
    if (FPid == 0) {
        setpgid(0, 0); // sredird goes with socat
        const int Out = open(Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(Out, 1);
        dup2(Out, 2);
        execlp("socat", "socat", Listen.c_str(), Run.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    setpgid(FPid, FPid); // as the child does, whichever runs first
    return WaitUntilListening(FPid, FPort, "socat with sredird");
}

void TSredird::Kill() {
    if (FPid <= 0)
        return;
    ::kill(-FPid, SIGKILL);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}
