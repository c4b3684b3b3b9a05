// The public interface in include/plainwrit.h, as a caller sees it: the
// in-memory calls against the plain model in tests/reference, the results
// documented for bad arguments, the status texts and exit codes, the
// file-to-file outcomes, and many threads converting at once. Buffers have
// exactly the size the interface asks for, so a sanitizer build catches a
// byte read or written outside them.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "plainwrit.h"
#include "reference/plain_rules.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::unique_ptr<char[]>;

// A heap copy of `s` with not one byte more: no terminator after it.
Bytes exactCopy(const std::string& s) {
    // An empty string still gets one byte, as the copy is made with new[]; for any other string
    // the buffer holds exactly its bytes, so a sanitizer build flags any read just past the text.
    Bytes copy(new char[s.size() == 0 ? 1 : s.size()]);
    std::memcpy(copy.get(), s.data(), s.size());
    return copy;
}

// The in-memory call, checked as a caller would: its length may not pass the input's size, and a
// terminator must follow the text it wrote.
std::string viaConvert(const std::string& html) {
    const Bytes in = exactCopy(html);
    Bytes out(new char[html.size() + 1]);
    // Filled with 'U' so that a terminator the call failed to write shows as a 'U' at out[length]
    // and not as a leftover zero.
    std::memset(out.get(), 'U', html.size() + 1);
    const std::size_t length = plainwrit_convert(in.get(), html.size(), out.get());
    // A length past the input's size would make the terminator check read outside `out`, so it
    // ends the case here.
    if (length > html.size()) {
        ADD_FAILURE() << "returned " << length << " for " << html.size() << " bytes";
        return "<error>";
    }
    EXPECT_EQ(out[length], '\0');
    return std::string(out.get(), length);
}

// The stored call with exactly the room plainwrit_stored_room asks for; `size` starts at 99 so
// that a call that never sets it cannot pass for an empty result.
std::string viaStored(const std::string& stored) {
    const Bytes in = exactCopy(stored);
    const std::size_t room = plainwrit_stored_room(stored.size());
    Bytes out(new char[room]);
    std::size_t size = 99;
    const plainwrit_status status =
        plainwrit_convert_stored(in.get(), stored.size(), out.get(), room, &size);
    EXPECT_EQ(status, PLAINWRIT_OK);
    EXPECT_LE(size, room);
    return status == PLAINWRIT_OK ? std::string(out.get(), size) : "<error>";
}

// The stored call as the model sees it: the stored bytes read as text, what reading delivers
// filtered, and the filtered text written back in stored form.
std::string modelOfStored(const std::string& stored) {
    return plain::writeText(plain::filter(plain::readText(stored, stored.size()).delivered));
}

// HTML-ish bytes from the pieces the rules care about, cut anywhere: some
// end in the middle of a tag, a reference or a "digit blank digit" run.
class Generator {
public:
    // A fixed seed per test, so each failing case number names the same input on every run.
    explicit Generator(unsigned seed) : rng_(seed) {}

    std::string html(std::size_t target) {
        static const char* const kPieces[] = {
            "<p",        "<P>",      "<tr",      "<td>", "<br>", "<hr/>", "</title>", "<script>",
            "</SCRIPT>", "<table",   "</table>", "<",    ">",    "&amp;", "&lt",      "&#160;",
            "&nbsp;",    "&eacute;", "&#255;",   "&",    "1 2",  "3  4",  " ",        "  ",
            "7",         "word",     "\r\n",     "\r",   "\n",   "\t",    "\x1A",     "\xE8"};
        std::string s;
        while (s.size() < target) {
            // One step in six, on average, adds a random byte, NUL and bytes above 0x7F included;
            // the others add a whole piece.
            s += below(6) == 0 ? std::string(1, static_cast<char>(below(256)))
                               : kPieces[below(std::size(kPieces))];
        }
        // Cutting to `target` may end the text inside the last piece, e.g. "&ea" of "&eacute;" or
        // "<scr" of "<script>".
        s.resize(target);
        return s;
    }

    // A number in [0, n) from the generator; `n` must not be zero.
    std::size_t below(std::size_t n) { return rng_() % n; }

private:
    std::mt19937 rng_;
};

// ---- in memory, against the plain model ------------------------------------

TEST(Api, ConvertMatchesPlainModel) {
    Generator gen(1);
    for (int i = 0; i < 3000; ++i) {
        // Every hundredth case is 16380 to 16389 bytes long, around the 16384 mark that
        // ConvertOnLongInputsWithAndWithoutNul tests; the rest are under 400.
        const std::size_t size = i % 100 == 0 ? 16380 + gen.below(10) : gen.below(400);
        const std::string html = gen.html(size);
        ASSERT_EQ(viaConvert(html), plain::filter(html)) << "case " << i;
    }
}

// Lengths around the point where a text without a NUL is copied elsewhere,
// and long inputs that take the block loop, each without and with a NUL.
TEST(Api, ConvertOnLongInputsWithAndWithoutNul) {
    Generator gen(2);
    for (std::size_t size : {16383u, 16384u, 16385u, 100000u}) {
        std::string html = gen.html(size);
        // First no NUL at all, then one NUL in the middle, so each size runs both with and without
        // a NUL.
        for (char& c : html)
            if (c == '\0') c = ' ';
        EXPECT_EQ(viaConvert(html), plain::filter(html)) << size;
        html[size / 2] = '\0';
        EXPECT_EQ(viaConvert(html), plain::filter(html)) << size << " with a NUL";
    }
}

// The byte after the caller's bytes is never taken for the terminator.
TEST(Api, ConvertIgnoresTheByteAfterTheText) {
    const std::string cases[] = {"1 ", "<", "<t", "a 2 ", "&amp", "x<p", "<scrip"};
    for (const std::string& html : cases) {
        for (const char after : {'2', 'p', 'r', ';', ' ', 't'}) {
            // The byte after the text is one that could finish a tag, a reference or a digit run;
            // only html.size() bytes are passed, so the result must match the model of `html`
            // alone.
            const std::string buffer = html + after;
            std::vector<char> out(html.size() + 1);
            const std::size_t n = plainwrit_convert(buffer.data(), html.size(), out.data());
            EXPECT_EQ(std::string(out.data(), n), plain::filter(html))
                << "\"" << html << "\" followed by '" << after << "'";
        }
    }
}

TEST(Api, StoredMatchesPlainModel) {
    Generator gen(3);
    for (int i = 0; i < 2000; ++i) {
        // Every 200th case is 20000 bytes long; the others are under 300.
        const std::string stored = gen.html(i % 200 == 0 ? 20000 : gen.below(300));
        ASSERT_EQ(viaStored(stored), modelOfStored(stored)) << "case " << i;
    }
    // Every byte a line feed: the written form is the longest it can be.
    EXPECT_EQ(viaStored("<p><p><p>"), "\r\n\r\n\r\n");
    // An empty stored text gives an empty result with OK.
    EXPECT_EQ(viaStored(""), "");
}

TEST(Api, StoredGivesTheBundledSample) {
    // PLAINWRIT_SOURCE_DIR comes from the build; the files are opened in binary so their line ends
    // reach the test unchanged.
    std::ifstream html(PLAINWRIT_SOURCE_DIR "/examples/sample.html", std::ios::binary);
    std::ifstream text(PLAINWRIT_SOURCE_DIR "/examples/sample.txt", std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(html), {}};
    const std::string expected{std::istreambuf_iterator<char>(text), {}};
    // Without this, an unreadable sample would compare two empty strings and pass.
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(viaStored(page), expected);
}

// ---- bad arguments ------------------------------------------------------

TEST(Api, ConvertWithNullPointers) {
    char text[4] = "UUU";
    // A null output is an error; a null input with size 0 still writes the terminator and returns
    // 0.
    EXPECT_EQ(plainwrit_convert("abc", 3, nullptr), PLAINWRIT_ERROR);
    EXPECT_EQ(plainwrit_convert(nullptr, 0, text), 0u);
    EXPECT_EQ(text[0], '\0');
    std::memcpy(text, "UUU", 4);
    // A null input with a nonzero size is an error, yet the output still gets a terminator in its
    // first byte and nothing after it.
    EXPECT_EQ(plainwrit_convert(nullptr, 3, text), PLAINWRIT_ERROR);
    EXPECT_EQ(text[0], '\0');
    EXPECT_EQ(text[1], 'U');
}

TEST(Api, StoredRefusesBadArgumentsAndWritesNothing) {
    const std::string stored = "<p>abc";
    const std::size_t room = plainwrit_stored_room(stored.size());
    // One byte past the room, all 'U', so that any byte written by a refused call, even just past
    // the room, shows.
    std::vector<char> out(room + 1, 'U');
    std::size_t size = 99;
    struct Case {
        const char* what;
        const char* stored;
        std::size_t size;
        char* written;
        std::size_t room;
        std::size_t* writtenSize;
        plainwrit_status expected;
    };
    const Case cases[] = {
        {"null input", nullptr, stored.size(), out.data(), room, &size, PLAINWRIT_INVALID_ARGUMENT},
        {"null output", stored.data(), stored.size(), nullptr, room, &size,
         PLAINWRIT_INVALID_ARGUMENT},
        {"null size", stored.data(), stored.size(), out.data(), room, nullptr,
         PLAINWRIT_INVALID_ARGUMENT},
        {"room one short", stored.data(), stored.size(), out.data(), room - 1, &size,
         PLAINWRIT_ROOM_TOO_SMALL},
        {"no room", stored.data(), stored.size(), out.data(), 0, &size, PLAINWRIT_ROOM_TOO_SMALL},
        {"size past any room", stored.data(), static_cast<std::size_t>(-1), out.data(), room, &size,
         PLAINWRIT_ROOM_TOO_SMALL},
    };
    for (const Case& c : cases) {
        // Reset before each case, so that each refusal must set the written size to zero by
        // itself.
        size = 99;
        EXPECT_EQ(plainwrit_convert_stored(c.stored, c.size, c.written, c.room, c.writtenSize),
                  c.expected)
            << c.what;
        if (c.writtenSize != nullptr) {
            EXPECT_EQ(size, 0u) << c.what;
        }
        EXPECT_EQ(std::string(out.begin(), out.end()), std::string(room + 1, 'U')) << c.what;
    }
    // With a null input and size 0 the call succeeds: the two bytes of room asked for an empty
    // text are enough.
    EXPECT_EQ(plainwrit_convert_stored(nullptr, 0, out.data(), 2, &size), PLAINWRIT_OK);
    EXPECT_EQ(size, 0u);
}

TEST(Api, StoredRoomIsTwiceAndTwoUnlessItOverflows) {
    // Room is twice the size plus two: 10 bytes need 22.
    EXPECT_EQ(plainwrit_stored_room(0), 2u);
    EXPECT_EQ(plainwrit_stored_room(10), 22u);
    // The largest size whose room still fits: 2 * largest + 2 is at most SIZE_MAX, while one more
    // overflows and gives 0.
    const std::size_t largest = (static_cast<std::size_t>(-1) - 2) / 2;
    EXPECT_EQ(plainwrit_stored_room(largest), 2 * largest + 2);
    EXPECT_EQ(plainwrit_stored_room(largest + 1), 0u);
}

// ---- statuses, lines and exit codes -----------------------------------------

TEST(Api, StatusLinesAndExitCodesAreThePrograms) {
    struct Row {
        plainwrit_status status;
        const char* line;
        int exitCode;
    };
    const Row rows[] = {
        {PLAINWRIT_OK, "Successfully converted", 0},
        {PLAINWRIT_OK_TRUNCATED, "Warning: only the first 3145728 bytes of in.html were converted",
         0},
        {PLAINWRIT_WRONG_ARGUMENTS, "Invalid Number of arguments", 2},
        {PLAINWRIT_CANNOT_OPEN_INPUT, "Could not open file in.html", 3},
        {PLAINWRIT_CANNOT_OPEN_OUTPUT, "Could not open file out.txt", 3},
        {PLAINWRIT_OUTPUT_IS_INPUT, "Could not open file out.txt: it is the input file", 3},
        {PLAINWRIT_CANNOT_READ, "Could not read file in.html", 4},
        {PLAINWRIT_CANNOT_WRITE, "Could not write file out.txt", 4},
        {PLAINWRIT_NO_MEMORY, "Not enough memory to convert in.html", 4},
        {PLAINWRIT_INVALID_ARGUMENT, "Invalid argument", 2},
        {PLAINWRIT_ROOM_TOO_SMALL, "Not enough room for the result", 2},
        {static_cast<plainwrit_status>(99), "Unknown status", 4},
    };
    for (const Row& row : rows) {
        char line[100];
        // Each line is built with the names in.html and out.txt; the returned length is the full
        // line's, without the terminator.
        const std::size_t n = plainwrit_status_line(row.status, "in.html", "out.txt", line, 100);
        EXPECT_EQ(std::string(line), row.line);
        EXPECT_EQ(n, std::strlen(row.line));
        EXPECT_EQ(plainwrit_exit_code(row.status), row.exitCode) << row.line;
        const char* message = plainwrit_status_message(row.status);
        ASSERT_NE(message, nullptr);
        // These two lines do not begin with the status message, so only the others are checked for
        // it as a prefix.
        if (row.status != PLAINWRIT_OK_TRUNCATED && row.status != PLAINWRIT_OUTPUT_IS_INPUT) {
            // rfind from position 0 finds the message only at the start of the line.
            EXPECT_EQ(std::string(row.line).rfind(message, 0), 0u) << message;
        }
    }
}

TEST(Api, StatusLineIsCutLikeSnprintf) {
    char line[8];
    std::memset(line, 'U', sizeof line);
    // The full line "Could not read file x" is 21 characters; with room 5, four are written and
    // then a terminator, as snprintf does.
    EXPECT_EQ(plainwrit_status_line(PLAINWRIT_CANNOT_READ, "x", "y", line, 5), 21u);
    EXPECT_EQ(std::string(line), "Coul");
    // Nothing is written past the room given.
    EXPECT_EQ(line[5], 'U');
    // With no buffer and no room, the length of the full line is still returned.
    EXPECT_EQ(plainwrit_status_line(PLAINWRIT_CANNOT_READ, "x", "y", nullptr, 0), 21u);
    // A null file name is written as an empty one: "Could not read file " is 20 characters.
    EXPECT_EQ(plainwrit_status_line(PLAINWRIT_CANNOT_READ, nullptr, "y", line, 8), 20u);
}

TEST(Api, VersionAgreesWithTheBuild) {
    EXPECT_STREQ(plainwrit_version(), PLAINWRIT_PROJECT_VERSION);
    EXPECT_STREQ(PLAINWRIT_VERSION_STRING, PLAINWRIT_PROJECT_VERSION);
    EXPECT_EQ(
        std::to_string(PLAINWRIT_VERSION_MAJOR) + "." + std::to_string(PLAINWRIT_VERSION_MINOR),
        PLAINWRIT_PROJECT_VERSION);
}

// ---- file to file --------------------------------------------------------

class ApiFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The gtest random seed and the test's name keep the directory apart from other tests;
        // anything left there by an earlier run is removed first.
        dir_ =
            fs::temp_directory_path() /
            ("plainwrit_api_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const char* name) const { return (dir_ / name).string(); }

    // The temporary stream is flushed and closed at the end of the statement, before the file is
    // read.
    static void write(const std::string& file, const std::string& bytes) {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    fs::path dir_;
};

TEST_F(ApiFile, ConvertsAsTheStoredCallDoes) {
    // Covers a title, a CR LF, a digit run, a named reference, a table cell and a 0x1A byte
    // followed by more text.
    const std::string page = "<title>T</title>\r\n<p>1 000 &eacute;<td>x\x1Arest";
    write(path("in.html"), page);
    // Starts at 7 so that the call must write 0 for the test to pass.
    int truncated = 7;
    EXPECT_EQ(plainwrit_convert_file(path("in.html").c_str(), path("out.txt").c_str(), &truncated),
              PLAINWRIT_OK);
    EXPECT_EQ(truncated, 0);
    // The file call must give the same bytes as the stored call given the same page.
    EXPECT_EQ(read(path("out.txt")), viaStored(page));
}

TEST_F(ApiFile, FailuresGiveTheirStatus) {
    write(path("in.html"), "<p>x");
    // A directory that serves as input and as output, and through which dir/../in.html reaches the
    // input by another path.
    fs::create_directory(path("dir"));
    const std::string in = path("in.html");
    struct Case {
        const char* what;
        std::string input;
        std::string output;
        plainwrit_status expected;
    };
    const Case cases[] = {
        {"missing input", path("missing.html"), path("out.txt"), PLAINWRIT_CANNOT_OPEN_INPUT},
        {"directory as input", path("dir"), path("out.txt"), PLAINWRIT_CANNOT_OPEN_INPUT},
        {"output in a missing directory", in, path("none/out.txt"), PLAINWRIT_CANNOT_OPEN_OUTPUT},
        {"output is a directory", in, path("dir"), PLAINWRIT_CANNOT_OPEN_OUTPUT},
        {"same file", in, in, PLAINWRIT_OUTPUT_IS_INPUT},
        {"same file by another name", in, path("dir/../in.html"), PLAINWRIT_OUTPUT_IS_INPUT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainwrit_convert_file(c.input.c_str(), c.output.c_str(), nullptr), c.expected)
            << c.what;
    }
    EXPECT_EQ(read(in), "<p>x") << "the input was touched";
    // No case may create out.txt; the case with the missing input is the only one that names it as
    // output.
    EXPECT_FALSE(fs::exists(path("out.txt"))) << "an output was made before a failure";
    EXPECT_EQ(plainwrit_convert_file(nullptr, "out.txt", nullptr), PLAINWRIT_INVALID_ARGUMENT);
    EXPECT_EQ(plainwrit_convert_file(in.c_str(), nullptr, nullptr), PLAINWRIT_INVALID_ARGUMENT);
#if defined(_WIN32)
    EXPECT_EQ(plainwrit_convert_file_w(nullptr, L"out.txt", nullptr), PLAINWRIT_INVALID_ARGUMENT);
    EXPECT_EQ(plainwrit_convert_file_w(L"in.html", nullptr, nullptr), PLAINWRIT_INVALID_ARGUMENT);
#endif
#if defined(__linux__)
    // On Linux, every write to /dev/full fails, so opening works and the write step fails.
    EXPECT_EQ(plainwrit_convert_file(in.c_str(), "/dev/full", nullptr), PLAINWRIT_CANNOT_WRITE);
#endif
}

TEST_F(ApiFile, InputOverTheLimitIsCutAndSaysSo) {
    // A page of exactly the limit is converted whole; two more bytes make it cut and report
    // OK_TRUNCATED.
    std::string page(PLAINWRIT_READ_LIMIT, 'a');
    write(path("at.html"), page);
    int truncated = 7;
    EXPECT_EQ(plainwrit_convert_file(path("at.html").c_str(), path("at.txt").c_str(), &truncated),
              PLAINWRIT_OK);
    EXPECT_EQ(truncated, 0);
    write(path("over.html"), page + "bc");
    EXPECT_EQ(
        plainwrit_convert_file(path("over.html").c_str(), path("over.txt").c_str(), &truncated),
        PLAINWRIT_OK_TRUNCATED);
    EXPECT_EQ(truncated, 1);
    // The page is all 'a', which the conversion leaves as it is, so the output is just the first
    // PLAINWRIT_READ_LIMIT bytes.
    EXPECT_EQ(read(path("over.txt")), page);
#if defined(__linux__)
    EXPECT_EQ(plainwrit_convert_file(path("over.html").c_str(), "/dev/full", &truncated),
              PLAINWRIT_CANNOT_WRITE);
    // The truncation flag is set even when the write then fails, so a caller sees both.
    EXPECT_EQ(truncated, 1) << "the warning goes before the failure";
#endif
}

// ---- threads --------------------------------------------------------------

// Threads convert different pages at once, in memory and by file; each must
// get what one thread alone gets. Run under ThreadSanitizer by its preset.
TEST_F(ApiFile, ManyThreadsAtOnce) {
    constexpr int kThreads = 4;
    Generator gen(4);
    std::vector<std::string> pages;
    std::vector<std::string> expected;
    for (int t = 0; t < kThreads; ++t) {
        // Even-numbered threads take 3000 bytes and odd ones 40000; the expected results are made
        // beforehand, in this thread.
        pages.push_back(gen.html(t % 2 == 0 ? 3000 : 40000));
        expected.push_back(modelOfStored(pages.back()));
        write(path(("in" + std::to_string(t)).c_str()), pages.back());
    }
    // Wrong results are counted in an atomic and checked once all threads are joined, rather than
    // asserted inside the threads.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string in = path(("in" + std::to_string(t)).c_str());
            const std::string out = path(("out" + std::to_string(t)).c_str());
            for (int round = 0; round < 20; ++round) {
                // A fresh buffer each round, of exactly the room asked for.
                std::vector<char> written(plainwrit_stored_room(pages[t].size()));
                std::size_t size = 0;
                if (plainwrit_convert_stored(pages[t].data(), pages[t].size(), written.data(),
                                             written.size(), &size) != PLAINWRIT_OK ||
                    std::string(written.data(), size) != expected[t]) {
                    ++wrong;
                }
                // The file call runs on rounds 0, 5, 10 and 15, each thread on its own input and
                // output files.
                if (round % 5 == 0 &&
                    (plainwrit_convert_file(in.c_str(), out.c_str(), nullptr) != PLAINWRIT_OK ||
                     read(out) != expected[t])) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
