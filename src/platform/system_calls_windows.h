// The system calls of the Windows file, memory and console services, as
// platform_calls.h has them for POSIX. A build with PLAINWRIT_FAULT_SEAM (made
// only for the tests) sends each through the fault seam, which a test sets to
// make a chosen call fail or come up short; every other build calls the
// system directly, so the shipped program holds no trace of the seam. The
// first argument, where there is one, names the service a call is part of.
#ifndef PLAINWRIT_PLATFORM_SYSTEM_CALLS_WINDOWS_H
#define PLAINWRIT_PLATFORM_SYSTEM_CALLS_WINDOWS_H

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cstdio>
#include <cstdlib>

#if defined(PLAINWRIT_FAULT_SEAM)

#include "fault_seam.h"

#define PLATFORM_CREATE_FILE(service, ...) \
    fault_seam::createFile(fault_seam::Service::service, __VA_ARGS__)
#define PLATFORM_FILE_INFORMATION(service, handle, info) \
    fault_seam::fileInformation(fault_seam::Service::service, handle, info)
#define PLATFORM_READ_FILE(...) fault_seam::readFile(__VA_ARGS__)
#define PLATFORM_WRITE_FILE(...) fault_seam::writeFile(__VA_ARGS__)
#define PLATFORM_CLOSE_HANDLE(handle) fault_seam::closeHandle(handle)
#define PLATFORM_MALLOC(size) fault_seam::allocate(size)
#define PLATFORM_UTF8_TO_UTF16(...) fault_seam::utf8ToUtf16(__VA_ARGS__)
#define PLATFORM_WRITE_CONSOLE_A(...) fault_seam::writeConsoleA(__VA_ARGS__)
#define PLATFORM_WRITE_CONSOLE_W(...) fault_seam::writeConsoleW(__VA_ARGS__)
#define PLATFORM_FPUTS(text, file) fault_seam::putText(text, file)
#define PLATFORM_FPUTC(character, file) fault_seam::putCharacter(character, file)
#define PLATFORM_FWRITE(data, size, count, file) fault_seam::writeBytes(data, size, count, file)

#else

#define PLATFORM_CREATE_FILE(service, ...) CreateFileW(__VA_ARGS__)
#define PLATFORM_FILE_INFORMATION(service, handle, info) GetFileInformationByHandle(handle, info)
#define PLATFORM_READ_FILE(...) ReadFile(__VA_ARGS__)
#define PLATFORM_WRITE_FILE(...) WriteFile(__VA_ARGS__)
#define PLATFORM_CLOSE_HANDLE(handle) CloseHandle(handle)
#define PLATFORM_MALLOC(size) std::malloc(size)
#define PLATFORM_UTF8_TO_UTF16(...) MultiByteToWideChar(__VA_ARGS__)
#define PLATFORM_WRITE_CONSOLE_A(...) WriteConsoleA(__VA_ARGS__)
#define PLATFORM_WRITE_CONSOLE_W(...) WriteConsoleW(__VA_ARGS__)
#define PLATFORM_FPUTS(text, file) std::fputs(text, file)
#define PLATFORM_FPUTC(character, file) std::fputc(character, file)
#define PLATFORM_FWRITE(data, size, count, file) std::fwrite(data, size, count, file)

#endif

#endif
