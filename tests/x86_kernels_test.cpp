// The x86 levels' steps of the block kernel: each classification must flag
// exactly the bytes a plain test of each byte flags, and each packing keep
// exactly the bytes its mask says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "kernels/block_masks.h"
#include "kernels/block_pack.h"
#include "kernels/byte_words.h"
#include "x86/classify_avx2.h"
#include "x86/classify_avx512.h"
#include "x86/classify_sse2.h"
#include "x86/classify_ssse3.h"
#include "x86/pack.h"

#if defined(PLAINWRIT_X86_KERNELS)

namespace {

block_masks::BlockMasks plainMasks(const unsigned char* at) {
    block_masks::BlockMasks m{};
    for (unsigned i = 0; i < block_masks::kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const unsigned char b = at[i];
        if (b < 0x20) m.control |= bit;
        if (b == '<') m.open |= bit;
        if (b == '>') m.close |= bit;
        if (b == ' ') m.blank |= bit;
        if (b >= '0' && b <= '9') m.digit |= bit;
        const unsigned char lower = (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
        if (b == '/') m.slash |= bit;
        if (lower == 's' || lower == 't') m.letterST |= bit;
        if (lower == 'b' || lower == 'h') m.letterBH |= bit;
        if (lower == 'p') m.letterP |= bit;
        if (std::strchr("acdir", lower) != nullptr && lower != 0) m.letterACDIR |= bit;
        if (at[i + 1] >= '0' && at[i + 1] <= '9') m.digitAfter |= bit;
    }
    return m;
}

void expectSameMarks(const block_masks::BlockMasks& a, const block_masks::BlockMasks& b) {
    EXPECT_EQ(a.control, b.control);
    EXPECT_EQ(a.open, b.open);
    EXPECT_EQ(a.close, b.close);
    EXPECT_EQ(a.blank, b.blank);
    EXPECT_EQ(a.digit, b.digit);
    EXPECT_EQ(a.digitAfter, b.digitAfter);
}

void expectSame(const block_masks::BlockMasks& a, const block_masks::BlockMasks& b) {
    expectSameMarks(a, b);
    EXPECT_EQ(a.slash, b.slash);
    EXPECT_EQ(a.letterST, b.letterST);
    EXPECT_EQ(a.letterBH, b.letterBH);
    EXPECT_EQ(a.letterP, b.letterP);
    EXPECT_EQ(a.letterACDIR, b.letterACDIR);
}

TEST(X86Kernels, FlagExactlyTheRightBytes) {
    // The bytes at the edges of every class, and any byte at all.
    const unsigned char edges[] = {0x00, 0x01, 0x0F, 0x1F, 0x20, 0x21, '/',  '0',  '9', ':', ';',
                                   '<',  '=',  '>',  'B',  'b',  'C',  'h',  'H',  'p', 'P', 'R',
                                   's',  'S',  't',  'T',  'u',  'a',  'A',  'c',  'D', 'i', 'I',
                                   'r',  0x7F, 0x80, 0x9F, 0xA0, 0xBC, 0xD3, 0xF4, 0xFF};
    std::mt19937 random(7);
    // A block and the byte after it, which the classification reads too.
    std::vector<unsigned char> block(block_masks::kBlock + 1);
    for (int round = 0; round < 4000; ++round) {
        for (unsigned char& b : block) {
            b = round % 2 == 0 ? edges[random() % sizeof(edges)]
                               : static_cast<unsigned char>(random());
        }
        const block_masks::BlockMasks expected = plainMasks(block.data());
        if (x86::haveSse2()) expectSame(x86::classifyVectors(block.data()), expected);
        // The marks only: these block loops take the names instead of the
        // letters.
        if (x86::haveAvx2()) expectSameMarks(x86::classifyWideMarks(block.data()), expected);
#if defined(PLAINWRIT_X86_AVX512)
        if (x86::haveAvx512()) expectSameMarks(x86::classifyWidestMarks(block.data()), expected);
#endif
    }
}

unsigned char lower(unsigned char b) {
    return (b >= 'A' && b <= 'Z') ? static_cast<unsigned char>(b + 32) : b;
}

bool namedByTheTable(unsigned char first, unsigned char second) {
    return (lower(first) == 's' && std::strchr("acdir", lower(second)) != nullptr && second != 0) ||
           (lower(first) == 't' && std::strchr("aci", lower(second)) != nullptr && second != 0);
}

// What the bytes after each offset name, byte by byte.
block_masks::TagNames plainNames(const unsigned char* at) {
    block_masks::TagNames n{};
    for (unsigned i = 0; i < block_masks::kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const unsigned char a = lower(at[i + 1]);
        const unsigned char b = lower(at[i + 2]);
        if (a == 't' && b == 'r') n.tr |= bit;
        if (((a == 'b' || a == 'h') && b == 'r') || a == 'p') n.brHrP |= bit;
        if (a == 't' && b == 'd') n.td |= bit;
        if (namedByTheTable(a, b) || (a == '/' && namedByTheTable(b, at[i + 3]))) n.lookAt |= bit;
    }
    return n;
}

// Every offset counts: the names reach past the block's last byte.
void expectSameNames(const block_masks::TagNames& a, const block_masks::TagNames& b) {
    EXPECT_EQ(a.tr, b.tr);
    EXPECT_EQ(a.brHrP, b.brHrP);
    EXPECT_EQ(a.td, b.td);
    EXPECT_EQ(a.lookAt, b.lookAt);
}

TEST(X86Kernels, NameExactlyTheRightTags) {
    // The letters of the names in both cases, their neighbours in the table
    // of bytes, and bytes that fold onto them in one half only.
    const unsigned char bytes[] = {'t', 'T', 'r',  'R',  'd',         'D',         'b',  'B',
                                   'h', 'H', 'p',  'P',  's',         'S',         'a',  'A',
                                   'c', 'C', 'i',  'I',  '/',         '<',         'u',  'e',
                                   'q', 'o', 0x0F, 0x2E, 0x54 + 0x80, 0x74 + 0x80, 0x14, 0x34};
    std::mt19937 random(5);
    std::vector<unsigned char> block(block_pack::kRoom);
    for (int round = 0; round < 4000; ++round) {
        for (unsigned char& b : block) {
            b = round % 4 != 0 ? bytes[random() % sizeof(bytes)]
                               : static_cast<unsigned char>(random());
        }
        const block_masks::TagNames expected = plainNames(block.data());
        if (x86::haveSsse3()) expectSameNames(x86::nameTagsVectors(block.data()), expected);
        if (x86::haveAvx2()) expectSameNames(x86::nameTagsWide(block.data()), expected);
#if defined(PLAINWRIT_X86_AVX512)
        if (x86::haveAvx512()) expectSameNames(x86::nameTagsWidest(block.data()), expected);
#endif
    }
}

// Packing: the kept bytes in order, for masks at the edges (none, all, one
// byte, every other byte, runs that end at the block's last byte) and at
// random, sparse and dense, from a block of distinct bytes followed by the
// bytes a packing may read past it.
TEST(X86Kernels, PackExactlyTheKeptBytes) {
    std::vector<std::uint64_t> masks = {0,
                                        ~std::uint64_t{0},
                                        0x5555555555555555ULL,
                                        0xFF00FF00FF00FF00ULL,
                                        std::uint64_t{1} << 63,
                                        1,
                                        ~std::uint64_t{0} << 1,
                                        ~std::uint64_t{0} >> 1,
                                        0xFFFFFFFF00000000ULL,
                                        0x8000000000000001ULL};
    std::mt19937_64 random(11);
    for (int i = 0; i < 2000; ++i) masks.push_back(random() & random());
    for (int i = 0; i < 2000; ++i) masks.push_back(random() | random() | random());
    std::vector<unsigned char> block(block_pack::kRoom);
    for (unsigned i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(0x80 + i);
    for (const std::uint64_t keep : masks) {
        std::vector<unsigned char> expected;
        for (unsigned i = 0; i < block_masks::kBlock; ++i) {
            if ((keep >> i & 1U) != 0) expected.push_back(block[i]);
        }
        const auto check =
            [&](unsigned char* (*compact)(const unsigned char*, std::uint64_t, unsigned char*)) {
                std::vector<unsigned char> out(block_pack::kRoom, 0);
                const unsigned char* end = compact(block.data(), keep, out.data());
                ASSERT_EQ(static_cast<std::size_t>(end - out.data()), expected.size()) << keep;
                EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << keep;
            };
        check(block_pack::compactRuns);
    }
}

// Packing with a tag's line feed or tab in place of some kept bytes: the
// bytes patched are none, all, the first or the last kept, and any at
// random, each kind alone and both kinds together.
TEST(X86Kernels, PatchThePackedBytes) {
    using Packing = unsigned char* (*)(const unsigned char*, std::uint64_t, std::uint64_t,
                                       std::uint64_t, unsigned char*);
    std::vector<Packing> packings = {
        block_pack::packThenPatch<block_pack::compactRuns, byte_words::countBits>};
    if (x86::haveSsse3()) packings.push_back(x86::compactShufflePatched16);
    if (x86::haveAvx2()) packings.push_back(x86::compactShufflePatched);
#if defined(PLAINWRIT_X86_AVX512)
    if (x86::haveAvx512Compress()) packings.push_back(x86::compactCompressPatched);
#endif
    std::vector<unsigned char> block(block_pack::kRoom);
    for (unsigned i = 0; i < block.size(); ++i) block[i] = static_cast<unsigned char>(0x80 + i);
    std::mt19937_64 random(13);
    for (int round = 0; round < 3000; ++round) {
        const std::uint64_t keep = round % 7 == 0 ? ~std::uint64_t{0} : random() | random();
        const std::uint64_t first = keep & (0 - keep);
        const std::uint64_t last = keep == 0 ? 0 : std::uint64_t{1} << (63 - __builtin_clzll(keep));
        const std::uint64_t picks[] = {0, keep, first, last, keep & random() & random()};
        const std::uint64_t lineFeeds = picks[round % 5] & ~(round % 3 == 0 ? keep & random() : 0);
        const std::uint64_t tabs = round % 2 == 0 ? picks[(round / 5) % 5] & ~lineFeeds : 0;
        std::vector<unsigned char> expected;
        for (unsigned i = 0; i < block_masks::kBlock; ++i) {
            const std::uint64_t bit = std::uint64_t{1} << i;
            if ((keep & bit) == 0) continue;
            expected.push_back((lineFeeds & bit) != 0 ? '\n' : (tabs & bit) != 0 ? '\t' : block[i]);
        }
        for (const Packing pack : packings) {
            std::vector<unsigned char> out(block_pack::kRoom, 0);
            const unsigned char* end = pack(block.data(), keep, lineFeeds, tabs, out.data());
            ASSERT_EQ(static_cast<std::size_t>(end - out.data()), expected.size()) << keep;
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin()))
                << keep << " " << lineFeeds << " " << tabs;
        }
    }
}

}  // namespace

#endif
