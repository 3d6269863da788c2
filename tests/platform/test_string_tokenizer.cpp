// tcStringTokenizer: tokens at a separator and their reading as integers.
#include "boardio/string_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Drains the tokenizer through hasNext and next alone, so each case below checks exactly the
// sequence a caller looping this way would see.
std::vector<std::string> tokens(const std::string& aText, char aSeparator)
{
    tcStringTokenizer tokenizer(aText, aSeparator);
    std::vector<std::string> all;
    while (tokenizer.hasNext())
    {
        all.push_back(tokenizer.next());
    }
    return all;
}

TEST(tcStringTokenizerTest, SplitsAtTheSeparatorWithoutEmptyTokens)
{
    using tsTokens = std::vector<std::string>;
    EXPECT_EQ(tokens("SBPR 1", ' '), (tsTokens{"SBPR", "1"}));
    // Runs of separators, and separators at either end, produce no empty tokens; text without the
    // separator comes back as one token, and text of separators alone gives none.
    EXPECT_EQ(tokens("  1   2 ", ' '), (tsTokens{"1", "2"}));
    EXPECT_EQ(tokens("a,b,,c", ','), (tsTokens{"a", "b", "c"}));
    EXPECT_EQ(tokens("a b", ','), (tsTokens{"a b"}));
    EXPECT_EQ(tokens("", ' '), tsTokens{});
    EXPECT_EQ(tokens("   ", ' '), tsTokens{});
}

TEST(tcStringTokenizerTest, NextIntStoresOnlyWholeDecimalInts)
{
    struct tsCase
    {
        const char* token;
        bool isInt;
        int value;
    };
    // 2147483648 is one past the largest int, so it is refused; "0x10" and "12x" fail because the
    // whole token must be decimal, while a leading sign is accepted.
    const tsCase cases[] = {
        {"0", true, 0},           {"-17", true, -17}, {"+5", true, 5},    {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"12x", false, 0},  {"0x10", false, 0}, {"x", false, 0},
    };
    for (const tsCase& c : cases)
    {
        tcStringTokenizer tokenizer(std::string("CMD ") + c.token, ' ');
        // Consumes "CMD", so nextInt reads the case's token.
        tokenizer.next();
        // 12345 is a sentinel: an unchanged value after a refused token shows nextInt stores only
        // on success.
        int value = 12345;
        EXPECT_EQ(tokenizer.nextInt(&value), c.isInt) << c.token;
        EXPECT_EQ(value, c.isInt ? c.value : 12345) << c.token;
        EXPECT_FALSE(tokenizer.hasNext()) << c.token << " is taken either way";
    }
    // With no token left, nextInt returns false and leaves its output alone.
    tcStringTokenizer empty("", ' ');
    int value = 3;
    EXPECT_FALSE(empty.nextInt(&value));
    EXPECT_EQ(value, 3);
}

}  // namespace
