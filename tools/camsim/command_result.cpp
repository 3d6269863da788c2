// The texts of the board commands' results, as camsim's scripts have always shown them.
#include "camsim/command_result.h"

#include <locale>
#include <sstream>

#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{

struct tsValueText
{
    std::ostream& out;

    void operator()(long long number) const { out << number; }
    void operator()(bool flag) const { out << text(flag); }
    void operator()(const std::string& word) const { out << word; }
    void operator()(const tsHexWord& word) const { out << hex(word.value); }
    void operator()(const tsQuoted& quoted) const { out << '"' << quoted.text << '"'; }
    void operator()(const RozEdarur::ROI& r) const { out << r.y << ' ' << r.x << ' ' << r.width << ' ' << r.height; }
    void operator()(float volts) const { out << volts; }
    void operator()(const tsChange& change) const
    {
        out << change.timeUs << ':';
        if (change.hexadecimal)
        {
            out << "0x" << std::hex << change.value << std::dec;
        }
        else
        {
            out << change.value;
        }
    }
    void operator()(const tsViolationRecord& violation) const { out << violation.timeUs << " us: " << violation.text; }
};

}  // namespace

std::string text(const tcValues& values)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());  // numbers as the C library writes them, whatever the process's locale
    for (std::size_t index = 0; index < values.size(); ++index)
    {
        if (index > 0)
        {
            out << ' ';
        }
        std::visit(tsValueText{out}, values[index]);
    }
    return out.str();
}

}  // namespace camsim
