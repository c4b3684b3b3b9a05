// Runs a program as a script would, for the failure tests: its console
// streams go to files, extra environment entries are added, and a hook may
// change the child (a resource limit) just before the program starts.
//
// On Windows the program is started with CreateProcessW; its console lines
// then end in CR LF, as a redirected stream in text mode writes them.
#ifndef PLAINWRIT_TESTS_RUN_PROGRAM_H
#define PLAINWRIT_TESTS_RUN_PROGRAM_H

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
extern char** environ;
#endif

namespace run_program {

struct Outcome {
    int exitCode = -1;  // 128 + the signal for a killed run, -1 when it had to be stopped
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

#if defined(_WIN32)

inline std::wstring wide(const std::string& text) {
    std::wstring result(text.size(), L'\0');
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                          &result[0], static_cast<int>(result.size()));
    result.resize(units > 0 ? static_cast<std::size_t>(units) : 0);
    return result;
}

// Each argument in quotes, as the C runtime splits them again (none of the
// tests' arguments holds a quote or ends in a backslash).
inline Outcome run(const std::string& program, const std::vector<std::string>& args,
                   const std::string& scratchDir, const std::vector<std::string>& extraEnv = {}) {
    std::wstring commandLine = L"\"" + wide(program) + L"\"";
    for (const std::string& arg : args) commandLine += L" \"" + wide(arg) + L"\"";
    // Fresh names for each run: Wine may still be closing the last run's
    // handles to the files when the next run starts.
    static unsigned runs = 0;
    const std::string number = std::to_string(++runs);
    const std::string outPath = scratchDir + "\\.stdout" + number;
    const std::string errPath = scratchDir + "\\.stderr" + number;
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE out = CreateFileW(wide(outPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err = CreateFileW(wide(errPath).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                   &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // The child gets this process's environment with the extra entries.
    std::vector<std::wstring> names;
    for (const std::string& entry : extraEnv) {
        const std::size_t equals = entry.find('=');
        names.push_back(wide(entry.substr(0, equals)));
        SetEnvironmentVariableW(names.back().c_str(), wide(entry.substr(equals + 1)).c_str());
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // No console of its own: the lines go to the files, as when redirected.
    const BOOL started = CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process);
    for (const std::wstring& name : names) SetEnvironmentVariableW(name.c_str(), nullptr);
    CloseHandle(out);
    CloseHandle(err);
    Outcome outcome;
    if (!started) return outcome;
    CloseHandle(process.hThread);
    DWORD exitCode = 0;
    if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hProcess);
        return outcome;
    }
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    outcome.exitCode = static_cast<int>(exitCode);
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
    DeleteFileW(wide(outPath).c_str());
    DeleteFileW(wide(errPath).c_str());
    return outcome;
}

// A fresh directory for one test, removed with everything in it (the tests
// make only files there).
struct ScratchDir {
    std::string path;
    ScratchDir() {
        char base[MAX_PATH];
        const DWORD length = GetTempPathA(MAX_PATH, base);
        if (length == 0 || length >= MAX_PATH) return;
        for (unsigned attempt = 0; attempt < 100; ++attempt) {
            const std::string candidate = std::string(base) + "plainwrit-fault-" +
                                          std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(attempt);
            if (CreateDirectoryA(candidate.c_str(), nullptr)) {
                path = candidate;
                return;
            }
        }
    }
    ~ScratchDir() {
        if (path.empty()) return;
        WIN32_FIND_DATAA found;
        const HANDLE search = FindFirstFileA((path + "\\*").c_str(), &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
                    DeleteFileA((path + "\\" + found.cFileName).c_str());
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        RemoveDirectoryA(path.c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "\\" + name; }
};

#else

// Everything is prepared before fork, so the child only calls what is safe
// there even while other threads of the test run.
inline Outcome run(const std::string& program, std::vector<std::string> args,
                   const std::string& scratchDir, const std::vector<std::string>& extraEnv = {},
                   void (*inChild)() = nullptr) {
    args.insert(args.begin(), program);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    std::vector<std::string> envStrings(extraEnv);
    std::vector<char*> envp;
    for (std::string& entry : envStrings) envp.push_back(&entry[0]);
    for (char** entry = environ; *entry != nullptr; ++entry) envp.push_back(*entry);
    envp.push_back(nullptr);

    const std::string outPath = scratchDir + "/.stdout";
    const std::string errPath = scratchDir + "/.stderr";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (inChild != nullptr) inChild();
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out);
    ::close(err);
    Outcome outcome;
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return outcome;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    outcome.out = readFile(outPath);
    outcome.err = readFile(errPath);
    return outcome;
}

// A fresh directory for one test, removed with everything in it.
struct ScratchDir {
    std::string path;
    ScratchDir() {
        std::string pattern = "/tmp/plainwrit-fault-XXXXXX";
        if (const char* tmp = std::getenv("TMPDIR"))
            pattern = std::string(tmp) + "/plainwrit-fault-XXXXXX";
        if (::mkdtemp(&pattern[0]) != nullptr) path = pattern;
    }
    ~ScratchDir() {
        if (!path.empty()) (void)std::system(("rm -rf '" + path + "'").c_str());
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::string operator/(const std::string& name) const { return path + "/" + name; }
};

#endif

}  // namespace run_program

#endif
