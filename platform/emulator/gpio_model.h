// emu::tcGpioModel: the board's GPIO lines by name, their requests, levels and edge events.
#pragma once

#include "emulator/board_context.h"
#include "sys/system.h"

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
    // The lines of the board: "TRIGGER_IN", "XRESET", "MCLK_ENABLE", each a signal of the timeline under its name.
    explicit tcGpioModel(tcBoardContext& aContext);

    // Edge events a line holds until they are taken, as the kernel's GPIO character device's queue.
    static constexpr std::size_t kEventQueueLength = 16;

    // Lines are found by name; the number is the line's place in the list plus 1000.
    int find(const std::string& aName) const;
    // The name of a line number, "" for none.
    std::string nameOf(int aLine) const;
    void addLine(const std::string& aName, int aIdleLevel);

    // The host's side; each returns 0 or an errno value. Driving a line not requested as an output is a violation.
    int requestOutput(int aLine, int aValue);
    int requestInput(int aLine);
    int requestEvents(int aLine, platform::teGpioEdge aEdge);
    int setValue(int aLine, int aValue);
    int getValue(int aLine, int& aValue) const;
    // Takes the oldest edge event of an event line: 1 with its level, 0 when none is queued, or -errno.
    int takeEvent(int aLine, int& aValue);
    int release(int aLine);

    // The test's side: the level of a line (its changes are on the timeline).
    int level(const std::string& aName) const;
    bool isOutput(const std::string& aName) const;
    // Drives an input line from outside, producing an edge event when the line is armed for that edge and its queue
    // has room: true then.
    bool drive(const std::string& aName, int aLevel);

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
        std::uint32_t signal;
    };
    static constexpr int kFirstLine = 0;

    tsLine* line(int aLine);
    const tsLine* line(int aLine) const;
    const tsLine& named(const std::string& aName) const;
    // True when the change queued an edge event.
    bool changeLevel(tsLine& aLine, int aLevel);

    tcBoardContext& mContext;
    std::vector<tsLine> mLines;
};

}  // namespace emu
