// A command's arguments from a script line's words and from a host's values: each reader answers alike for both,
// refuses alike with the same message, and takes a host's integer as it is.
#include "camsim/script_arguments.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

using camsim::tcArgument;
using camsim::tcArguments;

using tfReader = std::function<std::string(tcArguments&)>;

// The name given to each reader appears in its refusals, as in "missing exposure". The numeric
// results are turned into text so that every reader's answer compares as a string.
const tfReader kInteger = [](tcArguments& aArguments)
{ return std::to_string(camsim::integer(aArguments, "exposure")); };
const tfReader kWord = [](tcArguments& aArguments) { return std::to_string(camsim::word(aArguments, "address")); };
const tfReader kNumber = [](tcArguments& aArguments) { return std::to_string(camsim::number(aArguments, "seed")); };
const tfReader kName = [](tcArguments& aArguments) { return camsim::name(aArguments, "stage"); };
const tfReader kRest = [](tcArguments& aArguments) { return camsim::rest(aArguments); };

// words is a script line and values holds the same arguments as a host gives them; both must
// produce expected through the same reader.
struct tsReadCase
{
    const char* words;
    std::vector<tcArgument> values;
    tfReader read;
    // What the reader answers, or the message it refuses with.
    std::string expected;
};

// The reader's answer, or "! " and its message.
std::string readOrRefusal(const tfReader& aRead, tcArguments& aArguments)
{
    // Only std::runtime_error becomes a refusal; any other exception leaves the case and fails the
    // test.
    try
    {
        return aRead(aArguments);
    }
    catch (const std::runtime_error& error)
    {
        return std::string("! ") + error.what();
    }
}

TEST(tcArgumentsTest, WordsAndValuesReadAlike)
{
    // Hex words are converted to integers, so 0x3a040 reads as 237632. A host's integer read as a
    // name is spelled as text, so 7 gives "7". The out-of-range integer is 2^40, which integer
    // refuses, and word refuses negative numbers.
    const std::vector<tsReadCase> cases{
        {"0x3a040", {0x3a040LL}, kWord, "237632"},
        {"0x3a040", {std::string("0x3a040")}, kWord, "237632"},  // a host's text is read as a script's word
        {"-20000", {-20000LL}, kInteger, "-20000"},
        {"4611686018427387903", {4611686018427387903LL}, kNumber, "4611686018427387903"},
        {"pll", {std::string("pll")}, kName, "pll"},
        {"7", {7LL}, kName, "7"},
        {"1099511627776", {1099511627776LL}, kInteger, "! out of range for exposure: 1099511627776"},
        {"-1", {-1LL}, kWord, "! out of range for address: -1"},
        {"ten", {std::string("ten")}, kInteger, "! not a number for exposure: ten"},
        {"", {}, kInteger, "! missing exposure"},
        {"", {}, kName, "! missing stage"},
        {"SBPR 1", {std::string("SBPR"), 1LL}, kRest, "SBPR 1"},
        {"", {}, kRest, ""},
    };
    for (const tsReadCase& readCase : cases)
    {
        std::istringstream line(readCase.words);
        tcArguments words(line);
        tcArguments values(readCase.values);
        EXPECT_EQ(readOrRefusal(readCase.read, words), readCase.expected) << "words: " << readCase.words;
        EXPECT_EQ(readOrRefusal(readCase.read, values), readCase.expected) << "values: " << readCase.words;
        // A reader that refuses still takes its argument, so the "ten" case leaves both sources
        // empty just as the accepted cases do.
        EXPECT_TRUE(words.empty() && values.empty()) << readCase.words << ": each argument read once";
    }
}

// next hands out arguments as optionals in order. After the last one, empty() is true and next
// returns no value.
TEST(tcArgumentsTest, NextTakesEachArgumentInTurnUntilNoneIsLeft)
{
    const std::vector<tcArgument> given{std::string("lanes"), 0x200LL};
    tcArguments values(given);
    EXPECT_FALSE(values.empty());
    EXPECT_EQ(camsim::spelled(*values.next()), "lanes");
    const std::optional<tcArgument> mask = values.next();
    ASSERT_TRUE(mask.has_value());
    // A host's integer comes back as the long long alternative, not as text.
    EXPECT_EQ(std::get<long long>(*mask), 0x200) << "the integer as it is";
    EXPECT_TRUE(values.empty());
    EXPECT_FALSE(values.next().has_value());
}

// rest drops the whitespace before the remaining text but keeps the spacing inside it, so "SBPR
// 1  2" leaves "1  2" once the name is read.
TEST(tcArgumentsTest, AScriptsRestKeepsItsSpacing)
{
    std::istringstream line("SBPR   1  2");
    tcArguments words(line);
    EXPECT_EQ(camsim::name(words, "command name"), "SBPR");
    EXPECT_EQ(camsim::rest(words), "1  2");
}

}  // namespace
