// The Windows platform layer at its edges, where the system's answers are
// ones a plain run of the program never meets: pipes, other spellings of
// long paths, other volumes, requests over what one call takes; and the
// program's lines where a piece of a long name ends, and over the limit.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "fault_seam.h"
#include "platform/files.h"
#include "run_program.h"

namespace {

using run_program::wide;

std::string readAll(FileHandle file) {
    std::string bytes;
    char buffer[4096];
    for (std::ptrdiff_t got; (got = readFileBytes(&file, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, static_cast<std::size_t>(got));
    return bytes;
}

// A pipe whose writer has gone fails the read (ERROR_BROKEN_PIPE): that is
// the end of the input, not a read error.
TEST(WindowsPlatform, PipeWhoseWriterHasGoneIsAtItsEnd) {
    HANDLE reader = nullptr;
    HANDLE writer = nullptr;
    ASSERT_TRUE(CreatePipe(&reader, &writer, nullptr, 0));
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(writer, "abc", 3, &done, nullptr));
    CloseHandle(writer);
    FileHandle file = reinterpret_cast<FileHandle>(reader);
    char buffer[16];
    EXPECT_EQ(readFileBytes(&file, buffer, sizeof buffer), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(readFileBytes(&file, buffer, sizeof buffer), 0);
    EXPECT_TRUE(closeFile(file));
}

// Five folders of 60 characters below `base`: a file whose full path is over
// the old limit of 260 characters.
struct LongFolder {
    std::wstring folders[5];
    std::wstring file;
    static constexpr const char kBytes[] = "<p>long</p>";

    explicit LongFolder(const std::string& base) {
        std::wstring path = wide(base);
        for (int i = 0; i < 5; ++i) {
            path += L"\\" + std::wstring(60, static_cast<wchar_t>(L'a' + i));
            folders[i] = L"\\\\?\\" + path;
            CreateDirectoryW(folders[i].c_str(), nullptr);
        }
        file = path + L"\\in.html";
        const HANDLE handle = CreateFileW((L"\\\\?\\" + file).c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD done = 0;
        WriteFile(handle, kBytes, sizeof kBytes - 1, &done, nullptr);
        CloseHandle(handle);
    }
    ~LongFolder() {
        DeleteFileW((L"\\\\?\\" + file).c_str());
        for (int i = 4; i >= 0; --i) RemoveDirectoryW(folders[i].c_str());
    }
    LongFolder(const LongFolder&) = delete;
    LongFolder& operator=(const LongFolder&) = delete;
};

std::wstring withSlashes(std::wstring path) {
    for (wchar_t& unit : path) {
        if (unit == L'\\') unit = L'/';
    }
    return path;
}

// Each spelling is made into a form the system takes whatever its length.
TEST(WindowsPlatform, LongPathsInEverySpellingOpen) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const LongFolder folder(dir.path);
    ASSERT_GT(folder.file.size(), 260u);
    const struct {
        const char* what;
        std::wstring path;
        bool opens;
    } rows[] = {
        {"drive form", folder.file, true},
        {"with slashes", withSlashes(folder.file), true},
        {"//?/ form, made \\\\?\\ by the system", L"//?/" + withSlashes(folder.file), true},
        {"//./ form, made \\\\.\\ by the system", L"//./" + withSlashes(folder.file), true},
        {"network path", L"\\\\no-such-server\\share" + folder.file.substr(2), false},
        {"empty path, which has no full form", L"", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const FileHandle file = openInputFile(row.path.c_str());
        ASSERT_EQ(file != kNoFile, row.opens);
        if (file == kNoFile) continue;
        EXPECT_EQ(readAll(file), LongFolder::kBytes);
        EXPECT_TRUE(closeFile(file));
    }
}

// Without memory for the long form the path is tried as given, which Wine
// and Windows with long paths enabled open; no other fault follows.
TEST(WindowsPlatform, NoMemoryForTheLongFormTriesThePathAsGiven) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const LongFolder folder(dir.path);
    fault_seam::choose("buffer error 1");
    const FileHandle file = openInputFile(folder.file.c_str());
    EXPECT_EQ(fault_seam::injected(), 1);
    fault_seam::choose(nullptr);
    if (file != kNoFile) {
        EXPECT_EQ(readAll(file), LongFolder::kBytes);
        EXPECT_TRUE(closeFile(file));
    }
}

// The same index on another volume is another file. The scratch folder is
// on C: and the sources on Z:, each a volume of its own under Wine.
TEST(WindowsPlatform, SameFileOnlyOnTheSameVolume) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir / "in.html";
    run_program::writeFile(input, "<p>x</p>");
    const FileHandle file = openInputFile(wide(input).c_str());
    ASSERT_NE(file, kNoFile);
    EXPECT_TRUE(isSameFile(file, wide(input).c_str()));
    const std::wstring elsewhere = wide(PLAINWRIT_SOURCE_DIR "/examples/sample.html");
    DWORD here = 0;
    DWORD there = 0;
    GetVolumeInformationW(wide(input.substr(0, 3)).c_str(), nullptr, 0, &here, nullptr, nullptr,
                          nullptr, 0);
    GetVolumeInformationW(L"\\", nullptr, 0, &there, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(here, there) << "both files are on one volume";
    EXPECT_FALSE(isSameFile(file, elsewhere.c_str()));
    EXPECT_TRUE(closeFile(file));
}

// ReadFile and WriteFile take a 32-bit count: requests over 1 GiB are made
// in several calls, with nothing lost. The memory is never touched but by
// the system's reading of its zeros.
TEST(WindowsPlatform, RequestsOverOneGibibyteAreSplit) {
    constexpr std::size_t kOverOneCall = (std::size_t{1} << 30) + 4096;
    void* const memory =
        VirtualAlloc(nullptr, kOverOneCall, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    ASSERT_NE(memory, nullptr) << "no room for 1 GiB (is the program large-address-aware?)";
    const run_program::ScratchDir dir;
    run_program::writeFile(dir / "small", "eleven byte");
    FileHandle small = openInputFile(wide(dir / "small").c_str());
    ASSERT_NE(small, kNoFile);
    EXPECT_EQ(readFileBytes(&small, static_cast<char*>(memory), kOverOneCall), 11);
    EXPECT_EQ(std::string(static_cast<char*>(memory), 11), "eleven byte");
    EXPECT_TRUE(closeFile(small));
    FileHandle sink = openOutputFile(L"NUL");
    ASSERT_NE(sink, kNoFile);
    EXPECT_TRUE(writeFileBytes(&sink, static_cast<const char*>(memory), kOverOneCall));
    EXPECT_TRUE(closeFile(sink));
    VirtualFree(memory, 0, MEM_RELEASE);
}

// ---- the program -----------------------------------------------------------

// A path goes to a redirected stream in pieces of 256 units; a pair that
// would be split by a piece's end is moved whole into the next piece, and
// one that ends a piece stays in it.
TEST(WindowsProgram, LongNameWithAPairAtAPieceEnd) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string folder = dir.path + "\\";
    ASSERT_LT(folder.size(), 254u);
    for (const std::size_t pairAt : {255u, 254u}) {
        SCOPED_TRACE(pairAt);
        const std::string name(pairAt - folder.size(), 'x');
        const std::string input = folder + name + "\xF0\x9F\x98\x80.html";
        const auto outcome =
            run_program::run(PLAINWRIT_PROGRAM, {input, dir / "out.txt"}, dir.path);
        EXPECT_EQ(outcome.exitCode, 3);
        EXPECT_EQ(outcome.err, "Could not open file " + folder + name + "?.html\r\n");
    }
}

// Over the limit of 3 MiB: the warning, then success.
TEST(WindowsProgram, WarnsOfAnInputOverTheLimit) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir / "big.html";
    run_program::writeFile(input, std::string((3u << 20) + 2, 'a'));
    const auto outcome = run_program::run(PLAINWRIT_PROGRAM, {input, dir / "out.txt"}, dir.path);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(outcome.err,
              "Warning: only the first 3145728 bytes of " + input + " were converted\r\n");
    EXPECT_EQ(run_program::readFile(dir / "out.txt").size(), 3u << 20);
}

}  // namespace
