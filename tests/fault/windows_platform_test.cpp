// The Windows platform layer at its edges, where the system's answers are
// ones a plain run of the program never meets.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "platform_file.h"

namespace {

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

}  // namespace
