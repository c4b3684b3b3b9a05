// The ANSI code page form of paths, as a redirected Windows console stream
// gets them (Windows builds only). Built twice: once as is, and once with a
// manifest that makes UTF-8 the program's ANSI code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <cwchar>
#include <string>

#include "program/console_lines.h"

namespace {

std::string inAnsi(const std::wstring& text) {
    std::string bytes(4 * text.size(), '\0');
    bytes.resize(toAnsiCodePage(text.data(), text.size(), &bytes[0], bytes.size()));
    return bytes;
}

TEST(AnsiCodePage, OneQuestionMarkPerCharacterItCannotSpell) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "UTF-8 spells every character";
    const struct {
        const wchar_t* text;
        const char* expected;
    } rows[] = {
        {L"", ""},
        {L"C:\\dir\\page one.html", "C:\\dir\\page one.html"},
        {L"\x0442\x0435\x0441\x0442.html", "????.html"},
        {L"\x6587\x66F8", "??"},
        {L"a\xD83D\xDE00"
         L"b",
         "a?b"},                              // a surrogate pair is one character
        {L"\xD83D\xDE00\xD83D\xDCDD", "??"},  // two pairs in a row
        {L"x\xDE00y\xD83D", "x?y?"},          // unpaired halves
        {L"\xD83Dx\xD83D\xE000", "?x??"},     // a first half before no second half
        {L"\xE000\xFF21", "??"},              // above the halves, not spellable
    };
    for (const auto& row : rows) EXPECT_EQ(inAnsi(row.text), row.expected);
    // No best fit: a letter with a mark the code page lacks is not turned
    // into the bare letter.
    if (GetACP() == 1252) {
        EXPECT_EQ(inAnsi(L"\x0101\x00E9"), "?\xE9");
    }
}

// As much as fits: a room that ends just before a pair holds the text
// before it and nothing more.
TEST(AnsiCodePage, StopsWhereTheRoomEnds) {
    if (GetACP() == CP_UTF8) GTEST_SKIP() << "UTF-8 is converted in one piece";
    char bytes[8] = {};
    const std::wstring text =
        L"ab\xD83D\xDE00"
        L"cd";
    EXPECT_EQ(toAnsiCodePage(text.data(), text.size(), bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "ab");
}

TEST(AnsiCodePage, Utf8SpellsEveryCharacter) {
    if (GetACP() != CP_UTF8) GTEST_SKIP() << "for a program whose code page is UTF-8";
    EXPECT_EQ(inAnsi(L"\x0442\x0435\x0441\x0442.html"), "\xD1\x82\xD0\xB5\xD1\x81\xD1\x82.html");
    EXPECT_EQ(inAnsi(L"a\xD83D\xDE00"
                     L"b"),
              "a\xF0\x9F\x98\x80"
              "b");
    EXPECT_EQ(inAnsi(L""), "");
}

}  // namespace
