// Preloaded into GtkTerm by terminal_steady_bench only. GtkTerm 1.2 reads the modem lines
// (TIOCMGET) every 100 ms and closes its port on any error but EINVAL; a pseudo-terminal has no
// modem lines and answers ENOTTY, so GtkTerm drops it at once ("No open port"). Here such a
// port reads as having no lines that changed: the data path is left as it is.
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <sys/ioctl.h>

extern "C" int ioctl(int Fd, unsigned long Request, ...) {
    using TIoctl = int (*)(int, unsigned long, ...);
    static const auto Next = reinterpret_cast<TIoctl>(dlsym(RTLD_NEXT, "ioctl"));
    va_list Args;
    va_start(Args, Request);
    void* Arg = va_arg(Args, void*);
    va_end(Args);
    const int Result = Next(Fd, Request, Arg);
    if (Result == -1 && errno == ENOTTY && Request == TIOCMGET && Arg != nullptr) {
        *static_cast<int*>(Arg) = 0;
        return 0;
    }
    return Result;
}
