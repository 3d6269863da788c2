// Tests of the microcode word layout and of DecodeMicroCode's lines and validity check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "seqforge/microcode.h"
#include "tests/support/captured_streams.h"

namespace
{

// One decoding case: a word and the line DecodeMicroCode prints for it.
struct DecodeCase
{
    std::uint32_t word;
    const char* line;  // as printed at address 0
};

class DecodeLineTest : public ::testing::TestWithParam<DecodeCase>
{
};

// A single valid word decodes to a return of 1, and its line goes to standard error.
TEST_P(DecodeLineTest, PrintsOneLine)
{
    const DecodeCase& c = GetParam();
    tcCapturedStreams streams;
    EXPECT_EQ(DecodeMicroCode(1, &c.word, true), 1);
    streams.finish();
    EXPECT_EQ(streams.err(), std::string(c.line) + "\n");
}

// The cases show the layout: the top four bits pick the opcode, bit 27 is the keep flag, bits 16
// to 26 are the operand and the low 16 bits are the payload. For WAITT the operand's low bit is
// the rising-edge flag and the rest is the input, so 7 is input 3 on a rising edge; for JUMP the
// 1024 bit is the alternate flag, so 0x404 is target 4.
INSTANTIATE_TEST_SUITE_P(
    Words, DecodeLineTest,
    ::testing::Values(
        DecodeCase{0x10050003, "MicroCode : Addr 0x0000 : Pyld 0x0003 : REPEAT 5"},
        DecodeCase{0x04040000, "MicroCode : Addr 0x0000 : Pyld 0x0000 : JUMP 0x0004, ALT ADDR 1"},
        DecodeCase{0x00070000, "MicroCode : Addr 0x0000 : Pyld 0x0000 : JUMP 0x0007, ALT ADDR 0"},
        DecodeCase{
            0x88060000,
            "MicroCode : Addr 0x0000 : Pyld 0x0000 : WAITT : RISING_EDGE 0 : INPUT_SEL 0x0003, KEEP_STATE 0x0001"},
        DecodeCase{
            0x80070000,
            "MicroCode : Addr 0x0000 : Pyld 0x0000 : WAITT : RISING_EDGE 1 : INPUT_SEL 0x0003, KEEP_STATE 0x0000"},
        DecodeCase{0x2000FFFF, "MicroCode : Addr 0x0000 : Pyld 0xFFFF : SETA 0x0000"},
        DecodeCase{0x37FF1234, "MicroCode : Addr 0x0000 : Pyld 0x1234 : SETB 0x07FF"},
        DecodeCase{0x43FFABCD, "MicroCode : Addr 0x0000 : Pyld 0xABCD : LOOPA 0x03FF"},
        DecodeCase{0x50020000, "MicroCode : Addr 0x0000 : Pyld 0x0000 : LOOPB 0x0002"},
        DecodeCase{0x68100001, "MicroCode : Addr 0x0000 : Pyld 0x0001 : CALL 0x0010"},
        DecodeCase{0x7800F0F0, "MicroCode : Addr 0x0000 : Pyld 0xF0F0 : RETURN"},
        DecodeCase{0x91230000, "MicroCode : Addr 0x0000 : Pyld 0x0000 : EXTJUMP 0x0123"}));

// Decoding stops at the first illegal opcode and returns 0; that report is printed even when
// printing is off, and the word after it is never decoded.
TEST(DecodeMicroCode, StopsAtTheFirstIllegalOpcodeWhetherPrintingOrNot)
{
    const std::uint32_t words[] = {0x10050003, 0x70000000, 0xA0000000, 0x10000000};
    tcCapturedStreams printing;
    EXPECT_EQ(DecodeMicroCode(4, words, true), 0);
    printing.finish();
    EXPECT_EQ(printing.err(), "MicroCode : Addr 0x0000 : Pyld 0x0003 : REPEAT 5\n"
                              "MicroCode : Addr 0x0001 : Pyld 0x0000 : RETURN\n"
                              "DecodeMicroCode offset 0x2 has illegal opcode (0xA0000000)\n");

    tcCapturedStreams quiet;
    EXPECT_EQ(DecodeMicroCode(4, words, false), 0);
    quiet.finish();
    EXPECT_EQ(quiet.err(), "DecodeMicroCode offset 0x2 has illegal opcode (0xA0000000)\n");
}

// Valid words decoded quietly print nothing and return 1, and a count of zero returns 1 even with
// a null pointer.
TEST(DecodeMicroCode, ValidWordsWithoutPrintingSayNothing)
{
    std::vector<std::uint32_t> words(300, 0x10000000);
    tcCapturedStreams streams;
    EXPECT_EQ(DecodeMicroCode(static_cast<std::uint32_t>(words.size()), words.data(), false), 1);
    EXPECT_EQ(DecodeMicroCode(0, nullptr, true), 1);
    streams.finish();
    EXPECT_EQ(streams.err(), "");
}

// Addresses are offsets into the given array, printed in hexadecimal: 0x12B RETURN words fill
// offsets 0 to 0x12A, and the illegal word follows at 0x12B.
TEST(DecodeMicroCode, AddressesCountFromTheFirstWordGiven)
{
    std::vector<std::uint32_t> words(0x12B, 0x70000000);
    words.push_back(0xF0000000);
    tcCapturedStreams streams;
    EXPECT_EQ(DecodeMicroCode(static_cast<std::uint32_t>(words.size()), words.data(), true), 0);
    streams.finish();
    const std::string out = streams.err();
    EXPECT_NE(out.find("MicroCode : Addr 0x012A : Pyld 0x0000 : RETURN\n"), std::string::npos);
    EXPECT_NE(out.find("DecodeMicroCode offset 0x12B has illegal opcode (0xF0000000)\n"), std::string::npos);
}

TEST(MicroCodeWord, ComposesByAdditionAndSplitsIntoFields)
{
    // composeWord adds the shifted fields: REPEAT with operand 5 and payload 3 gives 0x10000000 +
    // 0x50000 + 3 = 0x10050003.
    EXPECT_EQ(microcode::composeWord(REPEAT, 0, 5, 0x0003), 0x10050003u);
    EXPECT_EQ(microcode::composeWord(WAITT, 1, 6, 0), 0x88060000u);
    EXPECT_EQ(microcode::composeWord(NO_OPCODE, 0, 0, 0), 0xA0000000u);
    // JUMP with the alternate flag and target 4: 1024 + 4 in the operand field.
    const std::uint32_t jump = microcode::composeWord(JUMP, 0, 1024 + 4, 0);
    EXPECT_EQ(jump, 0x04040000u);
    EXPECT_EQ(microcode::opcodeOf(0x88060000), WAITT);
    EXPECT_EQ(microcode::keepOf(0x88060000), 1);
    // operandOf keeps the alternate flag, giving 1028, while targetOf drops it and leaves 4.
    EXPECT_EQ(microcode::operandOf(jump), 1028u);
    EXPECT_EQ(microcode::targetOf(jump), 4u);
    EXPECT_EQ(microcode::payloadOf(0x2000FFFF), 0xFFFFu);
}

}  // namespace
