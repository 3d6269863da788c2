// The texts of the board commands' results, as camsim's scripts have always shown them.
#include "camsim/command_result.h"

#include <locale>
#include <sstream>

#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{

// Visitor that writes one tcValue onto a shared stream, with one overload for each alternative of
// the variant. Flags and hexadecimal words go through the text and hex helpers.
struct tsValueText
{
    std::ostream& out;

    void operator()(long long aNumber) const { out << aNumber; }
    void operator()(bool aFlag) const { out << text(aFlag); }
    void operator()(const std::string& aWord) const { out << aWord; }
    void operator()(const tsHexWord& aWord) const { out << hex(aWord.value); }
    void operator()(const tsQuoted& aQuoted) const { out << '"' << aQuoted.text << '"'; }
    void operator()(const RozEdarur::ROI& aR) const
    {
        // A region is written in the order y, x, width and height, the order in which region() in
        // the command table reads it back.
        out << aR.y << ' ' << aR.x << ' ' << aR.width << ' ' << aR.height;
    }
    void operator()(float aVolts) const { out << aVolts; }
    void operator()(const tsChange& aChange) const
    {
        out << aChange.timeUs << ':';
        if (aChange.hexadecimal)
        {
            // std::dec is restored at once, so the values after this one on the same stream are
            // decimal again. Example: time 120, value 26, hexadecimal: "120:0x1a".
            out << "0x" << std::hex << aChange.value << std::dec;
        }
        else
        {
            out << aChange.value;
        }
    }
    void operator()(const tsViolationRecord& aViolation) const
    {
        out << aViolation.timeUs << " us: " << aViolation.text;
    }
};

}  // namespace

std::string text(const tcValues& aValues)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());  // numbers as the C library writes them, whatever the process's locale
    // Values are separated by single blanks, with none before the first or after the last; an
    // empty list gives an empty text.
    for (std::size_t index = 0; index < aValues.size(); ++index)
    {
        if (index > 0)
        {
            out << ' ';
        }
        std::visit(tsValueText{out}, aValues[index]);
    }
    return out.str();
}

}  // namespace camsim
