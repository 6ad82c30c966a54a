// Linked into every Windows test program: a crash (access violation, stack
// overflow, ...) prints one line and ends the program with status 254. Without
// it, wine hands the crash to its debugger, after which the program may end
// with status 0, and a crashing test would pass; on Windows itself the error
// report's dialog would stop an unattended run.
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI onCrash(EXCEPTION_POINTERS* crash) {
    std::fprintf(stderr, "crash: exception 0x%08lX at %p\n", crash->ExceptionRecord->ExceptionCode,
                 crash->ExceptionRecord->ExceptionAddress);
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 254);
    return EXCEPTION_EXECUTE_HANDLER;
}

// A static object's constructor: the guard is in place before main.
struct CrashGuard {
    CrashGuard() {
        SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
        SetUnhandledExceptionFilter(&onCrash);
    }
} guard;

} // namespace
