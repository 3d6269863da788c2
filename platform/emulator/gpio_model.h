// emu::tcGpioModel: the board's GPIO lines by name, their requests, levels and edge events.
#pragma once

#include "system.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace emu
{

class tcGpioModel
{
public:
    // The lines of the board, all on chip 1 (line numbers 1000 and up): "XRESET", "MCLK_ENABLE", "TRIGGER_IN".
    tcGpioModel();

    // Lines are found by name; the number is the line's place in the list plus 1000.
    int find(const std::string& aName) const;
    void addLine(const std::string& aName, int aIdleLevel);

    // The host's side; each returns 0 or an errno value.
    int requestOutput(int aLine, int aValue, std::int64_t aNowUs);
    int requestInput(int aLine);
    int requestEvents(int aLine, platform::teGpioEdge aEdge);
    int setValue(int aLine, int aValue, std::int64_t aNowUs);
    int getValue(int aLine, int& aValue) const;
    // Takes the oldest edge event of an event line: 1 with its level, 0 when none is queued, or -errno.
    int takeEvent(int aLine, int& aValue);
    int release(int aLine);

    // The test's side: the level of a line and every level it was driven to, with the virtual time.
    int level(const std::string& aName) const;
    bool isOutput(const std::string& aName) const;
    const std::vector<std::pair<std::int64_t, int>>& history(const std::string& aName) const;
    // Drives an input line from outside, producing an edge event when the line is armed for that edge: true then.
    bool drive(const std::string& aName, int aLevel, std::int64_t aNowUs);

private:
    enum class teUse
    {
        eeFree,
        eeOutput,
        eeInput,
        eeEvents,
    };
    struct tsLine
    {
        std::string name;
        int level;
        teUse use;
        platform::teGpioEdge edge;
        std::deque<int> events;
        std::vector<std::pair<std::int64_t, int>> history;
    };
    static constexpr int kFirstLine = 0;

    tsLine* line(int aLine);
    const tsLine* line(int aLine) const;
    const tsLine& named(const std::string& aName) const;
    // True when the change queued an edge event.
    bool changeLevel(tsLine& aLine, int aLevel, std::int64_t aNowUs);

    std::vector<tsLine> mLines;
};

}  // namespace emu
