// What a Windows user meets: the shipped plainwrit.exe, started as Windows
// programs start it (CreateProcessW, its console streams going to files or
// pipes; the console itself is tested by console_names.sh), on
// files that another program holds open, read-only files, folders, devices,
// names outside the ANSI code page, paths beyond 260 characters and other
// spellings of one file. It runs under Wine on the build machine; where Wine
// and Windows differ, the test says so beside it.
//
// PLAINWRIT_PROGRAM and PLAINWRIT_SOURCE_DIR are paths of the build machine;
// PLAINWRIT_PROGRAM in the environment, when set, names another program.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

namespace {

std::wstring widen(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int units =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], units);
    return wide;
}

std::string narrowUtf8(const std::wstring& wide) {
    std::string utf8(4 * wide.size(), '\0');
    utf8.resize(static_cast<std::size_t>(
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), &utf8[0],
                            static_cast<int>(utf8.size()), nullptr, nullptr)));
    return utf8;
}

// A path the build gave: under Wine a POSIX path, which drive Z: reaches
// (Wine maps it to the root of the file system).
std::wstring buildPath(const char* path) {
    std::wstring wide = widen(path);
    if (!wide.empty() && wide[0] == L'/') wide = L"Z:" + wide;
    for (wchar_t& unit : wide) {
        if (unit == L'/') unit = L'\\';
    }
    return wide;
}

// Message lines name ASCII paths byte for byte; other names are spelled out
// in the tables below.
std::string ascii(const std::wstring& text) {
    std::string bytes;
    for (const wchar_t unit : text) {
        EXPECT_LT(unit, 0x80) << "not an ASCII path";
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

// The test's own calls reach paths of any length through the "\\?\" form
// of the full path (each path the test builds is already one).
std::wstring reachable(const std::wstring& path) {
    if (path.size() < MAX_PATH - 12 || path.compare(0, 4, L"\\\\?\\") == 0) return path;
    return L"\\\\?\\" + path;
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(reachable(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Everything up to the end of a file or of a pipe whose writers are gone.
std::string readAll(HANDLE file) {
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        bytes.append(buffer, got);
    }
    return bytes;
}

std::string readFile(const std::wstring& path) {
    const HANDLE file = CreateFileW(reachable(path).c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE) << "cannot read back the file";
    if (file == INVALID_HANDLE_VALUE) return {};
    std::string bytes = readAll(file);
    CloseHandle(file);
    return bytes;
}

void writeFile(const std::wstring& path, const std::string& bytes) {
    const HANDLE file = CreateFileW(reachable(path).c_str(), GENERIC_WRITE, 0, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create a file of the test";
    DWORD done = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr));
    CloseHandle(file);
}

// The names in a folder, in the units the file system holds.
std::vector<std::wstring> namesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(reachable(folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

void removeTree(const std::wstring& path) {
    const std::wstring form = reachable(path);
    const DWORD attributes = GetFileAttributesW(form.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(form.c_str(), FILE_ATTRIBUTE_NORMAL);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        for (const std::wstring& name : namesIn(path)) removeTree(path + L"\\" + name);
        RemoveDirectoryW(form.c_str());
    } else if (!DeleteFileW(form.c_str())) {
        RemoveDirectoryW(form.c_str());  // a link to a folder
    }
}

// The command line that the C runtime splits back into exactly `argument`.
std::wstring quoted(const std::wstring& argument) {
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t unit : argument) {
        if (unit == L'\\') {
            ++backslashes;
        } else {
            if (unit == L'"') text.append(backslashes + 1, L'\\');
            backslashes = 0;
        }
        text += unit;
    }
    text.append(backslashes, L'\\');  // before the closing quote they are doubled
    return text + L"\"";
}

struct Outcome {
    DWORD exitCode = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

const std::string kBanner =
    "Plainwrit HTML to text converter, by the Plainwrit developers\r\nPlainwrit Version 1.0\r\n";
const std::string kConverted = kBanner + "Successfully converted\r\n";

std::string cannotOpen(const std::string& path) { return "Could not open file " + path + "\r\n"; }

std::string isTheInput(const std::string& path) {
    return "Could not open file " + path + ": it is the input file\r\n";
}

// Wine's own export, absent from Windows.
bool runsUnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Another program's handle on a file, for as long as the object lives.
class Holder {
public:
    Holder(const std::wstring& path, DWORD access, DWORD share)
        : handle_(CreateFileW(reachable(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~Holder() {
        if (held()) CloseHandle(handle_);
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

class WindowsUser : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
        ASSERT_GT(length, 0U);
        // Process ids come back soon (under Wine at once): a folder left by
        // a run that was stopped may have the name first tried.
        static unsigned count = 0;
        do {
            root_ = std::wstring(temp, length) + L"plainwrit-windows-" +
                    std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
        } while (!CreateDirectoryW(root_.c_str(), nullptr) &&
                 GetLastError() == ERROR_ALREADY_EXISTS);
        ASSERT_TRUE(exists(root_));
        dir_ = root_ + L"\\files";
        ASSERT_TRUE(CreateDirectoryW(dir_.c_str(), nullptr));
    }
    void TearDown() override {
        if (!root_.empty()) removeTree(root_);
    }

    std::wstring path(const std::wstring& name) const { return dir_ + L"\\" + name; }

    // How the program's console streams are given to it: files, pipes, or
    // none at all (as for a program started without a console).
    enum class Streams { kFiles, kPipes, kNone };

    // Runs plainwrit.exe with `arguments`, in `workDir` if one is given,
    // standard input NUL. Its console streams are never a console, so it
    // takes the redirected path, as in a script.
    Outcome run(const std::vector<std::wstring>& arguments, const std::wstring& workDir = {},
                Streams streams = Streams::kFiles) const {
        Outcome outcome;
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const std::wstring outPath = root_ + L"\\stdout";
        const std::wstring errPath = root_ + L"\\stderr";
        HANDLE in = nullptr;
        HANDLE out = nullptr;
        HANDLE err = nullptr;
        HANDLE outPipe = nullptr;  // the test's ends of the pipes
        HANDLE errPipe = nullptr;
        if (streams == Streams::kFiles) {
            out = CreateFileW(outPath.c_str(), GENERIC_WRITE, kShareAll, &inherited, CREATE_ALWAYS,
                              0, nullptr);
            err = CreateFileW(errPath.c_str(), GENERIC_WRITE, kShareAll, &inherited, CREATE_ALWAYS,
                              0, nullptr);
        } else if (streams == Streams::kPipes) {
            EXPECT_TRUE(CreatePipe(&outPipe, &out, &inherited, 0));
            EXPECT_TRUE(CreatePipe(&errPipe, &err, &inherited, 0));
            SetHandleInformation(outPipe, HANDLE_FLAG_INHERIT, 0);
            SetHandleInformation(errPipe, HANDLE_FLAG_INHERIT, 0);
        }
        if (streams != Streams::kNone) {
            in =
                CreateFileW(L"NUL", GENERIC_READ, kShareAll, &inherited, OPEN_EXISTING, 0, nullptr);
            EXPECT_NE(in, INVALID_HANDLE_VALUE);
            EXPECT_NE(out, INVALID_HANDLE_VALUE);
            EXPECT_NE(err, INVALID_HANDLE_VALUE);
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = in;
        startup.hStdOutput = out;
        startup.hStdError = err;
        std::wstring commandLine = quoted(program());
        for (const std::wstring& argument : arguments) commandLine += L" " + quoted(argument);
        // No console at all: Wine gives a program started with
        // CREATE_NO_WINDOW a console host that outlives it for a moment,
        // holding its handles and its working folder.
        PROCESS_INFORMATION process{};
        const BOOL started = CreateProcessW(
            program().c_str(), &commandLine[0], nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr,
            workDir.empty() ? nullptr : workDir.c_str(), &startup, &process);
        EXPECT_TRUE(started) << "CreateProcessW failed, error " << GetLastError();
        for (const HANDLE handle : {in, out, err}) {
            if (handle != nullptr) CloseHandle(handle);
        }
        // A run's lines are far less than a pipe holds: read once it ends.
        if (started) {
            // Only a guard against a run that never ends, not a measure of speed.
            if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0) {
                TerminateProcess(process.hProcess, 0xFFFFFFFF);
                WaitForSingleObject(process.hProcess, INFINITE);
                ADD_FAILURE() << "the run did not end";
            }
            GetExitCodeProcess(process.hProcess, &outcome.exitCode);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
        if (streams == Streams::kFiles) {
            outcome.out = readFile(outPath);
            outcome.err = readFile(errPath);
        } else if (streams == Streams::kPipes) {
            outcome.out = readAll(outPipe);
            outcome.err = readAll(errPipe);
            CloseHandle(outPipe);
            CloseHandle(errPipe);
        }
        return outcome;
    }

    // PLAINWRIT_PROGRAM in the environment points the tests at another build.
    static const std::wstring& program() {
        static const std::wstring exe = [] {
            wchar_t given[MAX_PATH];
            const DWORD length = GetEnvironmentVariableW(L"PLAINWRIT_PROGRAM", given, MAX_PATH);
            if (length > 0 && length < MAX_PATH) return buildPath(narrowUtf8(given).c_str());
            return buildPath(PLAINWRIT_PROGRAM);
        }();
        return exe;
    }

    static const std::string& samplePage() {
        static const std::string page =
            readFile(buildPath(PLAINWRIT_SOURCE_DIR "/examples/sample.html"));
        return page;
    }

    static const std::string& sampleText() {
        static const std::string text =
            readFile(buildPath(PLAINWRIT_SOURCE_DIR "/examples/sample.txt"));
        return text;
    }

    void expectProtectedOutputLeftUnchanged(DWORD attribute, const char* underWine);

    std::wstring root_;  // the test's own folder: the console streams' files and dir_
    std::wstring dir_;   // the files the program is given
};

// ---- files that another program holds open ---------------------------------

TEST_F(WindowsUser, FileHeldWithoutSharingIsNotOpened) {
    const std::string html = "<p>the input";
    const std::string older = "an older output";
    const struct {
        const char* what;
        bool holdInput;      // else the output
        DWORD access;        // the holder's
        DWORD share;         // what the holder lets others do
        bool outputExisted;  // before the run
    } rows[] = {
        {"input, sharing nothing, no output yet", true, GENERIC_READ, 0, false},
        {"input, sharing nothing, an older output", true, GENERIC_READ, 0, true},
        {"input, held by a writer that shares only writing", true, GENERIC_WRITE, FILE_SHARE_WRITE,
         true},
        {"output, sharing nothing", false, GENERIC_READ, 0, true},
        {"output, held by a reader that shares only reading", false, GENERIC_READ, FILE_SHARE_READ,
         true},
        {"output, held by a reader that shares reading and deleting", false, GENERIC_READ,
         FILE_SHARE_READ | FILE_SHARE_DELETE, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring input = path(L"in.html");
        const std::wstring output = path(L"out.txt");
        writeFile(input, html);
        DeleteFileW(output.c_str());
        if (row.outputExisted) writeFile(output, older);
        Outcome o;
        {
            const Holder holder(row.holdInput ? input : output, row.access, row.share);
            ASSERT_TRUE(holder.held());
            o = run({input, output});
        }
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, cannotOpen(ascii(row.holdInput ? input : output)));
        EXPECT_EQ(readFile(input), html);
        if (row.outputExisted) {
            EXPECT_EQ(readFile(output), older) << "the output was touched";
        } else {
            EXPECT_FALSE(exists(output)) << "the output was created";
        }
    }
}

TEST_F(WindowsUser, FileHeldWithSharingIsConverted) {
    // The program shares its files for reading, writing and deleting, so a
    // holder that shares too does not stop it, whatever its own access.
    const struct {
        const char* what;
        bool holdInput;
        DWORD access;
    } rows[] = {
        {"input, held by a reader", true, GENERIC_READ},
        {"input, held by a writer", true, GENERIC_WRITE},
        {"input, held by one that may delete it", true, DELETE},
        {"output, held by a reader", false, GENERIC_READ},
        {"output, held by a writer", false, GENERIC_WRITE},
        {"output, held by one that may delete it", false, DELETE},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::wstring input = path(L"in.html");
        const std::wstring output = path(L"out.txt");
        writeFile(input, samplePage());
        writeFile(output, "an older output, longer than the text will be ......................");
        Outcome o;
        {
            const Holder holder(row.holdInput ? input : output, row.access, kShareAll);
            ASSERT_TRUE(holder.held());
            o = run({input, output});
        }
        EXPECT_EQ(o.exitCode, 0U) << o.err;
        EXPECT_EQ(o.out, kConverted);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(readFile(output), sampleText());
        EXPECT_EQ(readFile(input), samplePage());
    }
}

// ---- outputs that cannot be written, inputs that cannot be read ------------

TEST_F(WindowsUser, OutputThatCannotBeCreatedIsReported) {
    const std::string html = "<p>the input";
    const std::wstring input = path(L"in.html");
    writeFile(input, html);
    writeFile(path(L"file.txt"), "a file, not a folder");
    ASSERT_TRUE(CreateDirectoryW(path(L"folder").c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring output;
    } rows[] = {
        {"in a folder that does not exist", path(L"no such folder\\out.txt")},
        {"in folders that do not exist", path(L"no\\such\\folder\\out.txt")},
        {"on a drive that does not exist", L"Q:\\plainwrit-no-such-drive\\out.txt"},
        {"in a file, as if it were a folder", path(L"file.txt\\out.txt")},
        {"a folder", path(L"folder")},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome o = run({input, row.output});
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, cannotOpen(ascii(row.output)));
        EXPECT_EQ(readFile(input), html);
    }
    EXPECT_EQ(readFile(path(L"file.txt")), "a file, not a folder");
    EXPECT_FALSE(exists(path(L"no such folder")));
    EXPECT_TRUE(namesIn(path(L"folder")).empty());
}

// Windows refuses to replace a read-only file, and a hidden or system one
// unless the caller asks for the same attributes (cmd's ">" fails there too).
// Where the system itself lets the test replace such a file, there is
// nothing to check: `underWine` tells why.
void WindowsUser::expectProtectedOutputLeftUnchanged(DWORD attribute, const char* underWine) {
    const std::wstring input = path(L"in.html");
    const std::wstring output = path(L"protected.txt");
    writeFile(input, "<p>the input");
    writeFile(output, "keep");
    ASSERT_TRUE(SetFileAttributesW(output.c_str(), attribute));
    const HANDLE replaced = CreateFileW(output.c_str(), GENERIC_WRITE, kShareAll, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (replaced != INVALID_HANDLE_VALUE) {
        CloseHandle(replaced);
        GTEST_SKIP() << "this system lets any program replace such a file"
                     << (runsUnderWine() ? std::string(": ") + underWine : std::string());
    }
    const Outcome o = run({input, output});
    EXPECT_EQ(o.exitCode, 3U);
    EXPECT_EQ(o.out, kBanner);
    EXPECT_EQ(o.err, cannotOpen(ascii(output)));
    EXPECT_EQ(readFile(output), "keep");
    EXPECT_NE(GetFileAttributesW(output.c_str()) & attribute, 0U);
}

TEST_F(WindowsUser, ReadOnlyOutputIsLeftUnchanged) {
    expectProtectedOutputLeftUnchanged(
        FILE_ATTRIBUTE_READONLY,
        "Wine keeps the read-only attribute as the file's Unix write permission, which root "
        "does not need");
}

TEST_F(WindowsUser, HiddenOutputIsLeftUnchanged) {
    expectProtectedOutputLeftUnchanged(FILE_ATTRIBUTE_HIDDEN,
                                       "Wine (8.0) replaces a hidden file as any other");
}

TEST_F(WindowsUser, ReadOnlyInputIsConverted) {
    writeFile(path(L"in.html"), samplePage());
    ASSERT_TRUE(SetFileAttributesW(path(L"in.html").c_str(), FILE_ATTRIBUTE_READONLY));
    const Outcome o = run({path(L"in.html"), path(L"out.txt")});
    EXPECT_EQ(o.exitCode, 0U) << o.err;
    EXPECT_EQ(o.out, kConverted);
    EXPECT_EQ(readFile(path(L"out.txt")), sampleText());
}

TEST_F(WindowsUser, FolderAsInputIsNotOpened) {
    ASSERT_TRUE(CreateDirectoryW(path(L"pages").c_str(), nullptr));
    const struct {
        const char* what;
        std::wstring input;
        std::wstring workDir;
    } rows[] = {
        {"full path", path(L"pages"), L""},
        {"with a trailing backslash", path(L"pages\\"), L""},
        {"relative", L"pages", dir_},
        {"the working folder itself", L".", dir_},
        {"a drive's root", dir_.substr(0, 3), L""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome o = run({row.input, path(L"out.txt")}, row.workDir);
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, cannotOpen(ascii(row.input)));
        EXPECT_FALSE(exists(path(L"out.txt")));
    }
}

TEST_F(WindowsUser, NulDeviceAsOutputTakesTheText) {
    // A device name is a device in every folder; no file of that name appears.
    writeFile(path(L"in.html"), samplePage());
    for (const std::wstring output : {L"NUL", L"nul", L"\\\\.\\NUL"}) {
        SCOPED_TRACE(ascii(output));
        const Outcome o = run({L"in.html", output}, dir_);
        EXPECT_EQ(o.exitCode, 0U) << o.err;
        EXPECT_EQ(o.out, kConverted);
        EXPECT_EQ(o.err, "");
    }
    EXPECT_EQ(namesIn(dir_), std::vector<std::wstring>{L"in.html"});
    EXPECT_EQ(readFile(path(L"in.html")), samplePage());
}

TEST_F(WindowsUser, NulDeviceAsInputGivesAnEmptyText) {
    // A device answers no question about its kind; it is read like a file,
    // as /dev/null is elsewhere: an empty input, an empty output.
    for (const std::wstring input : {L"NUL", L"nul", L"\\\\.\\NUL"}) {
        SCOPED_TRACE(ascii(input));
        const Outcome o = run({input, L"out.txt"}, dir_);
        EXPECT_EQ(o.exitCode, 0U) << o.err;
        EXPECT_EQ(o.out, kConverted);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(readFile(path(L"out.txt")), "");
    }
}

TEST_F(WindowsUser, ConvertsWithoutConsoleStreams) {
    // Started with no standard handles at all, as by a service or a
    // scheduler: the lines go nowhere, the exit code still tells.
    writeFile(path(L"in.html"), samplePage());
    Outcome o = run({L"in.html", L"out.txt"}, dir_, Streams::kNone);
    EXPECT_EQ(o.exitCode, 0U);
    EXPECT_EQ(readFile(path(L"out.txt")), sampleText());
    o = run({L"missing.html", L"other.txt"}, dir_, Streams::kNone);
    EXPECT_EQ(o.exitCode, 3U);
    EXPECT_FALSE(exists(path(L"other.txt")));
    o = run({L"in.html"}, dir_, Streams::kNone);
    EXPECT_EQ(o.exitCode, 2U);
}

// ---- names outside the ANSI code page ---------------------------------------

// How the ANSI code page spells each name when the console stream is a file
// or a pipe: 1252 (Western European, Wine's code page for an English or C
// locale and Windows' for most of the West) or UTF-8, which spells all.
struct Name {
    const char* what;
    std::wstring name;
    std::string in1252;
};

const std::vector<Name>& namesBeyondTheCodePage() {
    static const std::vector<Name> names = {
        {"Cyrillic", L"\x0442\x0435\x0441\x0442.html", "????.html"},
        {"CJK", L"\x6587\x66F8 \x51FA.html", "?? ?.html"},
        {"emoji, a surrogate pair", L"a\xD83D\xDE00z.html", "a?z.html"},
        {"Latin-1 letters", L"caf\x00E9 \x00FC.html", "caf\xE9 \xFC.html"},
        // No best fit: a-macron is not turned into a plain "a".
        {"a letter outside Latin-1", L"\x0101-\x00E9.html", "?-\xE9.html"},
    };
    return names;
}

std::string spelledForTheCodePage(const Name& name) {
    return GetACP() == CP_UTF8 ? narrowUtf8(name.name) : name.in1252;
}

TEST_F(WindowsUser, RedirectedMessagesSpellNamesInTheAnsiCodePage) {
    if (GetACP() != 1252 && GetACP() != CP_UTF8) {
        GTEST_SKIP() << "the expected spellings are for code page 1252 or UTF-8, not " << GetACP();
    }
    for (const Name& name : namesBeyondTheCodePage()) {
        SCOPED_TRACE(name.what);
        // A missing input, named in the message; relative, so that the
        // message is the name alone. Files and pipes alike.
        for (const Streams streams : {Streams::kFiles, Streams::kPipes}) {
            SCOPED_TRACE(streams == Streams::kFiles ? "to files" : "to pipes");
            const Outcome o = run({name.name, L"out.txt"}, dir_, streams);
            EXPECT_EQ(o.exitCode, 3U);
            EXPECT_EQ(o.out, kBanner);
            EXPECT_EQ(o.err, cannotOpen(spelledForTheCodePage(name)));
        }
        // An output in a folder of that name, which does not exist.
        writeFile(path(L"in.html"), "<p>x");
        const Outcome o = run({L"in.html", name.name + L"\\out.txt"}, dir_);
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.err, cannotOpen(spelledForTheCodePage(name) + "\\out.txt"));
        EXPECT_EQ(namesIn(dir_), std::vector<std::wstring>{L"in.html"});
        DeleteFileW(path(L"in.html").c_str());
    }
}

TEST_F(WindowsUser, NamesBeyondTheCodePageAreOpenedAndCreated) {
    // The files get exactly the names given, not their code-page spelling.
    for (const Name& name : namesBeyondTheCodePage()) {
        SCOPED_TRACE(name.what);
        const std::wstring input = L"in " + name.name;
        const std::wstring output = L"out " + name.name + L".txt";
        writeFile(path(input), samplePage());
        const Outcome o = run({input, output}, dir_);
        EXPECT_EQ(o.exitCode, 0U) << o.err;
        EXPECT_EQ(o.out, kConverted);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(readFile(path(output)), sampleText());
        std::vector<std::wstring> names = namesIn(dir_);
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::wstring>{input, output}));
        DeleteFileW(path(input).c_str());
        DeleteFileW(path(output).c_str());
    }
}

// ---- paths beyond the old limit of 260 characters --------------------------

// Wine opens paths of any length as they are given, so here these show that
// the "\\?\" forms the program makes name the right files; only Windows
// shows that without them the longer paths would not open.
TEST_F(WindowsUser, PathsOverTheOldLimitConvert) {
    // Three folders of 100 characters: every path below is over 300 long.
    const std::wstring a(100, L'a');
    const std::wstring b(100, L'b');
    const std::wstring c(100, L'c');
    const std::wstring deep = a + L"\\" + b + L"\\" + c;
    for (const std::wstring& folder : {a, a + L"\\" + b, deep}) {
        ASSERT_TRUE(CreateDirectoryW(reachable(path(folder)).c_str(), nullptr));
    }
    const std::wstring input = path(deep + L"\\in.html");
    const std::wstring output = path(deep + L"\\out.txt");
    const struct {
        const char* what;
        std::wstring input;
        std::wstring output;
        std::wstring workDir;
        std::wstring written;  // the output's full path
    } rows[] = {
        {"absolute", input, output, L"", output},
        {"relative", deep + L"\\in.html", deep + L"\\out.txt", dir_, output},
        {"relative, with forward slashes", a + L"/" + b + L"/" + c + L"/in.html",
         a + L"/" + b + L"/" + c + L"/out.txt", dir_, output},
        {"relative, through \"..\" and \".\"", a + L"\\..\\" + deep + L"\\.\\in.html",
         deep + L"\\..\\" + c + L"\\out.txt", dir_, output},
        {"in the \\\\?\\ form", L"\\\\?\\" + input, L"\\\\?\\" + output, L"", output},
        {"long input, short output", input, path(L"out.txt"), L"", path(L"out.txt")},
        {"short input, long output", path(L"in.html"), output, L"", output},
        {"from a working folder on another drive", input, output, L"Z:\\", output},
    };
    writeFile(path(L"in.html"), samplePage());
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_GT(std::max(row.input.size(), row.output.size()), 260U);
        writeFile(input, samplePage());
        DeleteFileW(reachable(row.written).c_str());
        const Outcome o = run({row.input, row.output}, row.workDir);
        EXPECT_EQ(o.exitCode, 0U) << o.err;
        EXPECT_EQ(o.out, kConverted);
        EXPECT_EQ(o.err, "");
        EXPECT_EQ(readFile(row.written), sampleText());
    }
    // Full paths around the old limits (248 for a folder, 260 for a file)
    // from a working folder that is long itself, the names given relative.
    const std::wstring workDir = path(a + L"\\" + std::wstring(240 - path(a).size() - 1, L'w'));
    ASSERT_TRUE(CreateDirectoryW(workDir.c_str(), nullptr));
    for (const std::size_t length : {247U, 248U, 249U, 259U, 260U, 261U, 270U}) {
        const std::size_t nameLength = length - workDir.size() - 1;
        const std::wstring in = std::wstring(nameLength - 5, L'i') + L".html";
        const std::wstring out = std::wstring(nameLength - 4, L'o') + L".txt";
        writeFile(workDir + L"\\" + in, samplePage());
        const Outcome o = run({in, out}, workDir);
        EXPECT_EQ(o.exitCode, 0U) << length << ": " << o.err;
        EXPECT_EQ(readFile(workDir + L"\\" + out), sampleText()) << length;
    }
    // A long input that does not exist is named in full.
    const std::wstring missing = path(deep + L"\\missing.html");
    const Outcome o = run({missing, output});
    EXPECT_EQ(o.exitCode, 3U);
    EXPECT_EQ(o.err, cannotOpen(ascii(missing)));
}

TEST_F(WindowsUser, WildcardsAreNotExpanded) {
    // Windows leaves wildcards to the program; this one takes them as names.
    writeFile(path(L"a.html"), "<p>a");
    writeFile(path(L"b.html"), "<p>b");
    for (const std::wstring input : {L"*.html", L"?.html", L"a.htm?"}) {
        SCOPED_TRACE(ascii(input));
        const Outcome o = run({input, L"out.txt"}, dir_);
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, cannotOpen(ascii(input)));
        EXPECT_FALSE(exists(path(L"out.txt")));
    }
}

// ---- one file under other spellings ----------------------------------------

TEST_F(WindowsUser, SameFileUnderAnotherSpellingIsRefused) {
    const std::string html = "<p>keep me";
    const std::wstring input = path(L"a long page name.html");
    writeFile(input, html);
    ASSERT_TRUE(CreateDirectoryW(path(L"sub").c_str(), nullptr));
    std::wstring upper = input;
    for (wchar_t& unit : upper) unit = static_cast<wchar_t>(towupper(unit));
    std::wstring slashes = input;
    for (wchar_t& unit : slashes) {
        if (unit == L'\\') unit = L'/';
    }
    const std::wstring deepInput =
        path(std::wstring(100, L'd') + L"\\" + std::wstring(150, L'e') + L".html");
    ASSERT_TRUE(CreateDirectoryW(path(std::wstring(100, L'd')).c_str(), nullptr));
    writeFile(deepInput, html);
    const struct {
        const char* what;
        std::wstring input;
        std::wstring output;
        std::wstring workDir;
    } rows[] = {
        {"the same path", input, input, L""},
        {"in upper case", input, upper, L""},
        {"input in upper case", upper, input, L""},
        {"with forward slashes", input, slashes, L""},
        {"relative against absolute", L"a long page name.html", input, dir_},
        {"through a folder and \"..\"", input, path(L"sub\\..\\a long page name.html"), L""},
        {"from a folder below", input, L"..\\a long page name.html", path(L"sub")},
        // Windows drops trailing dots and blanks from a name.
        {"with a trailing dot", input, input + L".", L""},
        {"with a trailing blank", input, input + L" ", L""},
        {"in the \\\\?\\ form", input, L"\\\\?\\" + input, L""},
        {"in the \\\\.\\ form", input, L"\\\\.\\" + input, L""},
        {"in the \\\\?\\ form, a long path", deepInput, L"\\\\?\\" + deepInput, L""},
        {"a long path in upper case", deepInput,
         path(std::wstring(100, L'D') + L"\\" + std::wstring(150, L'E') + L".HTML"), L""},
        // A long path goes to the system in the \\?\ form, which is taken
        // literally: it must be made after the trailing dots and blanks go.
        {"a long path with a trailing dot", deepInput, deepInput + L".", L""},
        {"a long path with trailing dots and blanks", deepInput, deepInput + L". .. ", L""},
        {"relative to the drive's working folder (C:name)", input,
         dir_.substr(0, 2) + L"a long page name.html", dir_},
        {"from the drive's root, without the drive", input, input.substr(2), dir_},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome o = run({row.input, row.output}, row.workDir);
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, isTheInput(ascii(row.output)));
        EXPECT_EQ(readFile(input), html);
        EXPECT_EQ(readFile(deepInput), html);
    }
    std::vector<std::wstring> names = namesIn(dir_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"a long page name.html", std::wstring(100, L'd'),
                                                L"sub"}));
}

TEST_F(WindowsUser, SameFileUnderItsShortNameIsRefused) {
    const std::string html = "<p>keep me";
    const std::wstring input = path(L"a long page name.html");
    writeFile(input, html);
    wchar_t shortForm[MAX_PATH];
    const DWORD length = GetShortPathNameW(input.c_str(), shortForm, MAX_PATH);
    ASSERT_GT(length, 0U);
    const std::wstring shortPath(shortForm, length);
    // Windows makes 8.3 names only on volumes where they are switched on
    // (fsutil 8dot3name), usually the system drive.
    if (shortPath == input) GTEST_SKIP() << "this volume keeps no 8.3 names";
    const Outcome o = run({input, shortPath});
    EXPECT_EQ(o.exitCode, 3U);
    EXPECT_EQ(o.out, kBanner);
    EXPECT_EQ(o.err, isTheInput(ascii(shortPath)));
    EXPECT_EQ(readFile(input), html);
}

TEST_F(WindowsUser, SameFileThroughALinkIsRefused) {
    const std::string html = "<p>keep me";
    const std::wstring input = path(L"in.html");
    writeFile(input, html);
    ASSERT_TRUE(CreateHardLinkW(path(L"hard.txt").c_str(), input.c_str(), nullptr))
        << GetLastError();
    const Outcome o = run({input, path(L"hard.txt")});
    EXPECT_EQ(o.exitCode, 3U);
    EXPECT_EQ(o.out, kBanner);
    EXPECT_EQ(o.err, isTheInput(ascii(path(L"hard.txt"))));
    EXPECT_EQ(readFile(input), html);
}

// Spellings that reach a file through the system's names for drives and
// streams. Wine (8.0) opens none of them: it has no administrative shares,
// volume names that open files, substituted drives in file names, data
// streams (a name with a colon is a file of its own there), nor symbolic
// links (CreateSymbolicLinkW succeeds without making one). On Windows the
// shares need an administrator and the links an administrator or developer
// mode. Each spelling the system cannot open here is left out.
TEST_F(WindowsUser, SameFileThroughTheSystemsOtherNamesIsRefused) {
    const std::string html = "<p>keep me";
    const std::wstring input = path(L"in.html");
    writeFile(input, html);
    const std::wstring share = dir_.substr(0, 1) + L"$";  // "C$"
    const std::wstring belowDrive = input.substr(3);      // "users\...\in.html"
    std::vector<std::pair<std::string, std::wstring>> spellings = {
        {"an administrative share", L"\\\\localhost\\" + share + L"\\" + belowDrive},
        {"an administrative share, \\\\?\\UNC form",
         L"\\\\?\\UNC\\localhost\\" + share + L"\\" + belowDrive},
        {"its data stream", input + L"::$DATA"},
    };
    wchar_t volume[MAX_PATH];
    if (GetVolumeNameForVolumeMountPointW(dir_.substr(0, 3).c_str(), volume, MAX_PATH)) {
        spellings.emplace_back("the volume's name", volume + belowDrive);  // "\\?\Volume{...}\"
    }
    const DWORD linkFlags = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (CreateSymbolicLinkW(path(L"link.txt").c_str(), input.c_str(), linkFlags)) {
        spellings.emplace_back("a symbolic link", path(L"link.txt"));
    }
    // A free drive letter stands for the folder (as subst makes one) while
    // the test runs.
    std::wstring substituted;
    const DWORD drives = GetLogicalDrives();
    for (wchar_t letter = L'Y'; letter >= L'P' && substituted.empty(); --letter) {
        if ((drives & (1U << (letter - L'A'))) != 0) continue;
        const std::wstring drive = {letter, L':'};
        if (DefineDosDeviceW(0, drive.c_str(), dir_.c_str())) substituted = drive;
    }
    if (!substituted.empty()) {
        spellings.emplace_back("a substituted drive", substituted + L"\\in.html");
    }
    std::string leftOut;
    int checked = 0;
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(spelling.first);
        if (GetFileAttributesW(spelling.second.c_str()) == INVALID_FILE_ATTRIBUTES) {
            leftOut += (leftOut.empty() ? "" : "; ") + spelling.first;
            continue;
        }
        ++checked;
        const Outcome o = run({input, spelling.second});
        EXPECT_EQ(o.exitCode, 3U);
        EXPECT_EQ(o.out, kBanner);
        EXPECT_EQ(o.err, isTheInput(ascii(spelling.second)));
        EXPECT_EQ(readFile(input), html);
    }
    if (!substituted.empty()) DefineDosDeviceW(DDD_REMOVE_DEFINITION, substituted.c_str(), nullptr);
    if (leftOut.empty()) return;
    if (checked == 0) GTEST_SKIP() << "this system opens none of these: " << leftOut;
    std::printf("left out, as this system cannot open them: %s\n", leftOut.c_str());
}

}  // namespace
