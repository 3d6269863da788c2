// Test support: a small reader of value change dumps, to check what the VCD writer wrote as a viewer would read it.
#pragma once

#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

struct tsVcd
{
    std::string timescale;
    std::map<std::string, std::pair<std::string, unsigned>> variables;            // identifier code to name and width
    std::vector<std::tuple<long long, std::string, unsigned long long>> changes;  // time, name, value
    long long end = -1;                                                           // the last #time

    // The time of the first change of aName to aValue, or -1.
    long long first(const std::string& aName, unsigned long long aValue) const
    {
        for (const auto& change : changes)
        {
            if (std::get<1>(change) == aName && std::get<2>(change) == aValue)
            {
                return std::get<0>(change);
            }
        }
        return -1;
    }
};

// Reads the header's variables, then every value change with its time; throws std::runtime_error on what a
// viewer would refuse: an unknown identifier, a value wider than its variable, a time that goes back.
inline tsVcd readVcd(const std::string& aPath)
{
    std::ifstream in(aPath);
    if (!in)
    {
        throw std::runtime_error("cannot read " + aPath);
    }
    tsVcd vcd;
    std::string word;
    long long time = -1;
    bool definitions = true;
    auto variable = [&](const std::string& aCode) -> const std::pair<std::string, unsigned>&
    {
        const auto found = vcd.variables.find(aCode);
        if (found == vcd.variables.end())
        {
            throw std::runtime_error("unknown identifier " + aCode);
        }
        return found->second;
    };
    while (in >> word)
    {
        if (definitions && word == "$timescale")
        {
            in >> vcd.timescale >> word;
        }
        else if (definitions && word == "$var")
        {
            std::string type, code, name, end;
            unsigned width = 0;
            in >> type >> width >> code >> name >> end;
            if (end != "$end" || !vcd.variables.emplace(code, std::make_pair(name, width)).second)
            {
                throw std::runtime_error("bad or repeated $var " + code);
            }
        }
        else if (word == "$enddefinitions")
        {
            in >> word;
            definitions = false;
        }
        else if (!definitions && word[0] == '#')
        {
            const long long next = std::stoll(word.substr(1));
            if (next < time)
            {
                throw std::runtime_error("time goes back to " + word);
            }
            time = next;
            vcd.end = time;
        }
        else if (!definitions && (word[0] == '0' || word[0] == '1'))
        {
            vcd.changes.emplace_back(time, variable(word.substr(1)).first, word[0] == '1' ? 1 : 0);
        }
        else if (!definitions && word[0] == 'b')
        {
            std::string code;
            in >> code;
            const auto& named = variable(code);
            if (word.size() - 1 > named.second)
            {
                throw std::runtime_error("value wider than " + named.first);
            }
            vcd.changes.emplace_back(time, named.first, std::stoull(word.substr(1), nullptr, 2));
        }
    }
    return vcd;
}
