// The fault seam's stand-ins: each counts its call, and the chosen one
// fails or comes up short as PLAINWRIT_FAULT says (see fault_seam.h).
#include "fault_seam.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fault_seam {
namespace {

// Kind values line up with kKindNames by index, so kNone sits at 0; readPlan rejects a kind index
// of 0 or below, which means "none" can never be asked for.
enum class Kind { kNone, kError, kInterrupt, kShort, kZero, kFull };

// Each name's index must equal the matching Service value, because readPlan turns a name into that
// index and record turns the value back into a name.
constexpr const char* kServiceNames[] = {"open-input", "check-input", "same-file", "open-output",
                                         "buffer",     "read",        "write",     "close",
                                         "wide-path",  "console"};
constexpr const char* kKindNames[] = {"none", "error", "eintr", "short", "zero", "full"};
constexpr int kServiceCount = sizeof kServiceNames / sizeof kServiceNames[0];
constexpr int kKindCount = sizeof kKindNames / sizeof kKindNames[0];

// A service of -1 matches no index, so the default plan injects nothing; call is the 1-based call
// to fail, calls counts each service's calls so far, and injected counts faults made.
struct Plan {
    int service = -1;
    Kind kind = Kind::kNone;
    long call = 0;
    long calls[kServiceCount] = {};
    long injected = 0;
};

// A setting the seam cannot follow is a broken test: stop at once.
[[noreturn]] void badSetting(const char* setting) {
    std::fprintf(stderr, "fault seam: cannot follow PLAINWRIT_FAULT=\"%s\"\n", setting);
    // std::_Exit ends the process at once, skipping atexit handlers and static destructors.
    std::_Exit(125);
}

int indexOf(const char* const* names, int count, const char* name) {
    for (int i = 0; i < count; ++i) {
        if (std::strcmp(names[i], name) == 0) return i;
    }
    return -1;
}

// Example: "read short 3" gives service 5 (kRead), Kind::kShort and call 3. A null or empty
// setting gives the default plan; a missing field, a call below 1 or an unknown name stops the
// process.
Plan readPlan(const char* setting) {
    Plan plan;
    if (setting == nullptr || *setting == '\0') return plan;
    char service[32];
    char kind[32];
    long call = 0;
    if (std::sscanf(setting, "%31s %31s %ld", service, kind, &call) != 3 || call < 1) {
        badSetting(setting);
    }
    plan.service = indexOf(kServiceNames, kServiceCount, service);
    const int kindIndex = indexOf(kKindNames, kKindCount, kind);
    if (plan.service < 0 || kindIndex <= 0) badSetting(setting);
    plan.kind = static_cast<Kind>(kindIndex);
    plan.call = call;
    return plan;
}

Plan& plan() {
    // A function-local static reads PLAINWRIT_FAULT once, on the first call that reaches the seam;
    // choose replaces it later.
    static Plan thePlan = readPlan(std::getenv("PLAINWRIT_FAULT"));
    return thePlan;
}

// The log is opened, appended to and closed for each line, so nothing stays open between faults; a
// log that cannot be opened is skipped silently.
void appendToLog(const char* log, const char* line, std::size_t length) {
#if defined(_WIN32)
    std::FILE* const file = std::fopen(log, "ab");
    if (file == nullptr) return;
    (void)std::fwrite(line, 1, length, file);
    (void)std::fclose(file);
#else
    const int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    (void)::write(fd, line, length);
    ::close(fd);
#endif
}

// The line names the fault and, where a service has several, the call.
void record(Service service, Kind kind, long call, const char* function) {
    // Without PLAINWRIT_FAULT_LOG the fault is still injected but not written down.
    const char* log = std::getenv("PLAINWRIT_FAULT_LOG");
    if (log == nullptr) return;
    char line[128];
    // Example line: "console error 1 fputs" followed by a newline; when no function name is given,
    // the space before it is left out too.
    const int length = std::snprintf(
        line, sizeof line, "%s %s %ld%s%s\n", kServiceNames[static_cast<int>(service)],
        kKindNames[static_cast<int>(kind)], call, *function != '\0' ? " " : "", function);
    appendToLog(log, line, static_cast<std::size_t>(length));
}

// Counts this call of `service`; the planned kind when it is the chosen one
// (the fault is then recorded as injected), else kNone.
Kind strike(Service service, const char* function = "") {
    Plan& p = plan();
    const int index = static_cast<int>(service);
    // The count rises on every call, including those after the fault, so only one call of one
    // service ever matches the plan.
    const long call = ++p.calls[index];
    if (index != p.service || call != p.call) return Kind::kNone;
    ++p.injected;
    record(service, p.kind, call, function);
    return p.kind;
}

// errno is set before returning, so the caller sees the failure value together with a matching
// error code.
template <typename T>
T failWith(int error, T result) {
    errno = error;
    return result;
}

// Examples: 10 gives 5, 1 gives 1, and 0 gives 0, so a short read or write of at least one byte
// never asks for zero bytes.
std::size_t half(std::size_t size) { return size > 1 ? size / 2 : size; }

}  // namespace

// Assigning a whole new Plan also sets every call count and the injected total back to zero.
void choose(const char* setting) { plan() = readPlan(setting); }

long injected() { return plan().injected; }

void* allocate(std::size_t size) {
    // Only the error kind has an effect here; any other kind planned for the buffer allocates
    // normally.
    if (strike(Service::kBuffer) == Kind::kError) return failWith<void*>(ENOMEM, nullptr);
    return std::malloc(size);
}

#if defined(_WIN32)

namespace {

template <typename T>
T failWithLastError(DWORD error, T result) {
    SetLastError(error);
    return result;
}

}  // namespace

HANDLE createFile(Service service, LPCWSTR path, DWORD access, DWORD share,
                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                  HANDLE templateFile) {
    if (strike(service) == Kind::kError) {
        return failWithLastError(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    }
    return CreateFileW(path, access, share, security, disposition, flags, templateFile);
}

BOOL fileInformation(Service service, HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
    if (strike(service) == Kind::kError) return failWithLastError<BOOL>(ERROR_IO_DEVICE, FALSE);
    return GetFileInformationByHandle(file, info);
}

BOOL readFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    switch (strike(Service::kRead)) {
        // *got is cleared before failing, so the caller never reads a stale byte count.
        case Kind::kError: *got = 0; return failWithLastError<BOOL>(ERROR_READ_FAULT, FALSE);
        case Kind::kShort:
            return ReadFile(file, buffer, static_cast<DWORD>(half(size)), got, overlapped);
        default: return ReadFile(file, buffer, size, got, overlapped);
    }
}

BOOL writeFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped) {
    switch (strike(Service::kWrite)) {
        case Kind::kError: *done = 0; return failWithLastError<BOOL>(ERROR_WRITE_FAULT, FALSE);
        case Kind::kFull: *done = 0; return failWithLastError<BOOL>(ERROR_DISK_FULL, FALSE);
        case Kind::kShort:
            return WriteFile(file, data, static_cast<DWORD>(half(size)), done, overlapped);
        // The zero kind reports success with no bytes written and never calls WriteFile.
        case Kind::kZero: *done = 0; return TRUE;
        default: return WriteFile(file, data, size, done, overlapped);
    }
}

BOOL closeHandle(HANDLE handle) {
    const Kind kind = strike(Service::kClose);
    // The handle is closed before the fault is reported, so a failed close still releases it.
    const BOOL closed = CloseHandle(handle);
    if (kind == Kind::kError) return failWithLastError<BOOL>(ERROR_IO_DEVICE, FALSE);
    return closed;
}

int utf8ToUtf16(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide, int room) {
    if (strike(Service::kWidePath) == Kind::kError) {
        return failWithLastError(ERROR_NO_UNICODE_TRANSLATION, 0);
    }
    return MultiByteToWideChar(codePage, flags, text, length, wide, room);
}

// A console write that fails writes nothing.
BOOL writeConsoleA(HANDLE console, const void* text, DWORD length, LPDWORD done, LPVOID reserved) {
    // The function name goes into the log line, so a test can tell which of the console writes was
    // the one that failed.
    if (strike(Service::kConsole, "WriteConsoleA") == Kind::kError) {
        *done = 0;
        return failWithLastError<BOOL>(ERROR_WRITE_FAULT, FALSE);
    }
    return WriteConsoleA(console, text, length, done, reserved);
}

BOOL writeConsoleW(HANDLE console, const void* text, DWORD length, LPDWORD done, LPVOID reserved) {
    if (strike(Service::kConsole, "WriteConsoleW") == Kind::kError) {
        *done = 0;
        return failWithLastError<BOOL>(ERROR_WRITE_FAULT, FALSE);
    }
    return WriteConsoleW(console, text, length, done, reserved);
}

int putText(const char* text, std::FILE* file) {
    if (strike(Service::kConsole, "fputs") == Kind::kError) return failWith(EIO, EOF);
    return std::fputs(text, file);
}

int putCharacter(int character, std::FILE* file) {
    if (strike(Service::kConsole, "fputc") == Kind::kError) return failWith(EIO, EOF);
    return std::fputc(character, file);
}

std::size_t writeBytes(const void* data, std::size_t size, std::size_t count, std::FILE* file) {
    if (strike(Service::kConsole, "fwrite") == Kind::kError) return failWith<std::size_t>(EIO, 0);
    return std::fwrite(data, size, count, file);
}

#else  // POSIX

int openFile(Service service, const char* path, int flags, mode_t mode) {
    switch (strike(service)) {
        case Kind::kError: return failWith(EACCES, -1);
        case Kind::kInterrupt: return failWith(EINTR, -1);
        default: return ::open(path, flags, mode);
    }
}

int statOpenFile(Service service, int fd, struct stat* info) {
    if (strike(service) == Kind::kError) return failWith(EIO, -1);
    return ::fstat(fd, info);
}

int statPath(Service service, const char* path, struct stat* info) {
    if (strike(service) == Kind::kError) return failWith(EIO, -1);
    return ::stat(path, info);
}

ssize_t readFile(int fd, void* buffer, std::size_t size) {
    switch (strike(Service::kRead)) {
        case Kind::kError: return failWith<ssize_t>(EIO, -1);
        case Kind::kInterrupt: return failWith<ssize_t>(EINTR, -1);
        // The read is real but asks for only half the bytes, leaving the rest for the caller's
        // next read.
        case Kind::kShort: return ::read(fd, buffer, half(size));
        default: return ::read(fd, buffer, size);
    }
}

ssize_t writeFile(int fd, const void* data, std::size_t size) {
    switch (strike(Service::kWrite)) {
        case Kind::kError: return failWith<ssize_t>(ENOSPC, -1);
        case Kind::kInterrupt: return failWith<ssize_t>(EINTR, -1);
        case Kind::kShort: return ::write(fd, data, half(size));
        // Returning 0 without calling write means the caller sees a write that made no progress.
        case Kind::kZero: return 0;
        default: return ::write(fd, data, size);
    }
}

int closeFile(int fd) {
    const Kind kind = strike(Service::kClose);
    // As on Windows, the descriptor is closed first, and only then is the planned error or
    // interruption reported.
    const int closed = ::close(fd);
    if (kind == Kind::kError) return failWith(EIO, -1);
    if (kind == Kind::kInterrupt) return failWith(EINTR, -1);
    return closed;
}

#endif

}  // namespace fault_seam
