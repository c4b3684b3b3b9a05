// The fault seam: stand-ins for the system calls of the platform layer,
// linked only into the test build of the program (plainwrit_faulty).
//
// PLAINWRIT_FAULT="<service> <kind> <n>" makes the n-th call (from 1) of one
// service fail or come up short; every other call is passed to the system.
// Each fault that is injected appends a line to the file named by
// PLAINWRIT_FAULT_LOG, so a test knows when n has gone past the last call.
//   services: open-input check-input same-file open-output buffer read
//             write close, on Windows also
//             wide-path  the library's UTF-8 to UTF-16 step for its paths
//             console    a write of a console line (to a console, or to a
//                        redirected stream)
//   kinds:    error      the call fails (for close: after closing)
//             eintr      the call is interrupted (for close: after closing;
//                        POSIX only)
//             short      read or write of half the bytes asked for (at least 1)
//             zero       a write of no bytes
//             full       a write refused for a full disk (Windows)
// On Windows the same-file check opens the path and asks both handles for
// their file index, three calls of same-file; close counts every handle closed.
#ifndef PLAINWRIT_FAULT_SEAM_H
#define PLAINWRIT_FAULT_SEAM_H

#include <cstddef>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#else
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace fault_seam {

enum class Service {
    kOpenInput,
    kCheckInput,
    kSameFile,
    kOpenOutput,
    kBuffer,
    kRead,
    kWrite,
    kClose,
    kWidePath,
    kConsole,
};

// For a test that drives the seam inside its own process: replaces the
// setting read from PLAINWRIT_FAULT (nullptr: no fault) and starts the counts
// anew; `injected` tells how many faults have been injected since.
void choose(const char* setting);
long injected();

void* allocate(std::size_t size);

#if defined(_WIN32)
HANDLE createFile(Service service, LPCWSTR path, DWORD access, DWORD share,
                  LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                  HANDLE templateFile);
BOOL fileInformation(Service service, HANDLE file, LPBY_HANDLE_FILE_INFORMATION info);
BOOL readFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped);
BOOL writeFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD done, LPOVERLAPPED overlapped);
BOOL closeHandle(HANDLE handle);
int utf8ToUtf16(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide, int room);
BOOL writeConsoleA(HANDLE console, const void* text, DWORD length, LPDWORD done, LPVOID reserved);
BOOL writeConsoleW(HANDLE console, const void* text, DWORD length, LPDWORD done, LPVOID reserved);
int putText(const char* text, std::FILE* file);
int putCharacter(int character, std::FILE* file);
std::size_t writeBytes(const void* data, std::size_t size, std::size_t count, std::FILE* file);
#else
int openFile(Service service, const char* path, int flags, mode_t mode = 0);
int statOpenFile(Service service, int fd, struct stat* info);
int statPath(Service service, const char* path, struct stat* info);
ssize_t readFile(int fd, void* buffer, std::size_t size);
ssize_t writeFile(int fd, const void* data, std::size_t size);
int closeFile(int fd);
#endif

}  // namespace fault_seam

#endif
