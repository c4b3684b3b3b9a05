// The library's file call on Windows takes UTF-8 paths and makes UTF-16
// ones of them before anything is opened. Each call of that step, made to
// fail in turn inside this process through the fault seam, must give the
// status of the path it was working on (no memory: PLAINWRIT_NO_MEMORY) and
// leave the input as it was and no output behind.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>

#include "fault_seam.h"
#include "plainwrit.h"
#include "run_program.h"

namespace {

bool exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

struct Seam {
    explicit Seam(const char* setting) { fault_seam::choose(setting); }
    ~Seam() { fault_seam::choose(nullptr); }
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;
};

TEST(LibraryPathFaults, EachCallOfTheUtf16StepReportsItsPath) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir / "in.html";
    const std::string output = dir / "out.txt";
    const std::string page = "<p>Caf&eacute; au lait</p>";
    run_program::writeFile(input, page);
    ASSERT_EQ(plainwrit_convert_file(input.c_str(), output.c_str(), nullptr), PLAINWRIT_OK);
    const std::string complete = run_program::readFile(output);
    ASSERT_FALSE(complete.empty());

    const struct {
        const char* fault;
        plainwrit_status status;
        bool outputMade;
    } rows[] = {
        // Each path: its length in UTF-16 units, its memory, its units.
        {"wide-path error 1", PLAINWRIT_CANNOT_OPEN_INPUT, false},
        {"buffer error 1", PLAINWRIT_NO_MEMORY, false},
        {"wide-path error 2", PLAINWRIT_CANNOT_OPEN_INPUT, false},
        {"wide-path error 3", PLAINWRIT_CANNOT_OPEN_OUTPUT, false},
        {"buffer error 2", PLAINWRIT_NO_MEMORY, false},
        {"wide-path error 4", PLAINWRIT_CANNOT_OPEN_OUTPUT, false},
        // Past the paths: the working buffer, after the output is opened.
        {"buffer error 3", PLAINWRIT_NO_MEMORY, true},
        {"wide-path error 5", PLAINWRIT_OK, true},  // no fifth call: converted
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.fault);
        std::remove(output.c_str());
        const Seam seam(row.fault);
        int truncated = -1;
        EXPECT_EQ(plainwrit_convert_file(input.c_str(), output.c_str(), &truncated), row.status);
        EXPECT_EQ(truncated, 0);
        EXPECT_EQ(fault_seam::injected(), row.status == PLAINWRIT_OK ? 0 : 1);
        EXPECT_EQ(run_program::readFile(input), page);
        EXPECT_EQ(exists(output), row.outputMade);
    }
    EXPECT_EQ(run_program::readFile(output), complete);
}

// Without any fault: a name that is not UTF-8 names no file.
TEST(LibraryPathFaults, NameThatIsNotUtf8OpensNothing) {
    const run_program::ScratchDir dir;
    ASSERT_FALSE(dir.path.empty());
    const std::string input = dir / "in.html";
    run_program::writeFile(input, "<p>x</p>");
    const std::string notUtf8 = dir / "\xC3(.txt";
    EXPECT_EQ(plainwrit_convert_file(notUtf8.c_str(), (dir / "out.txt").c_str(), nullptr),
              PLAINWRIT_CANNOT_OPEN_INPUT);
    EXPECT_EQ(plainwrit_convert_file(input.c_str(), notUtf8.c_str(), nullptr),
              PLAINWRIT_CANNOT_OPEN_OUTPUT);
    EXPECT_FALSE(exists(dir / "out.txt"));
}

}  // namespace
