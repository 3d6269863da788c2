// emu::tcGpioModel: requests are exclusive, as the kernel's are; only output lines can be driven by the host.
#include "emulator/gpio_model.h"

#include <cerrno>
#include <stdexcept>

namespace emu
{

tcGpioModel::tcGpioModel(tcBoardContext& aContext)
    : mContext(aContext)
{
    // The trigger input is GPIO 0: the line that a board handing the framework a zero-filled pin block arms.
    addLine("TRIGGER_IN", 0);
    addLine("XRESET", 0);
    addLine("MCLK_ENABLE", 0);
}

void tcGpioModel::addLine(const std::string& aName, int aIdleLevel)
{
    // Each line is a one-bit timeline signal that starts at the line's idle level, so its level
    // changes show on the timeline.
    const std::uint32_t signal = mContext.timeline().addSignal(aName, 1, static_cast<std::uint64_t>(aIdleLevel));
    // A new line starts free at its idle level, armed for both edges, with an empty event queue.
    mLines.push_back({aName, aIdleLevel, teUse::eeFree, platform::teGpioEdge::eeBoth, {}, signal});
}

int tcGpioModel::find(const std::string& aName) const
{
    for (std::size_t index = 0; index < mLines.size(); ++index)
    {
        if (mLines[index].name == aName)
        {
            // The line number is the list index offset by kFirstLine; a name that is not found
            // gives -1.
            return kFirstLine + static_cast<int>(index);
        }
    }
    return -1;
}

tcGpioModel::tsLine* tcGpioModel::line(int aLine)
{
    const int index = aLine - kFirstLine;
    // Numbers below kFirstLine or past the end of the list give nullptr.
    return index >= 0 && index < static_cast<int>(mLines.size()) ? &mLines[static_cast<std::size_t>(index)] : nullptr;
}

const tcGpioModel::tsLine* tcGpioModel::line(int aLine) const { return const_cast<tcGpioModel*>(this)->line(aLine); }

const tcGpioModel::tsLine& tcGpioModel::named(const std::string& aName) const
{
    const tsLine* found = line(find(aName));
    if (found == nullptr)
    {
        // The test side treats an unknown name as an error in the test and throws, where the host
        // side returns an errno value instead.
        throw std::out_of_range("no GPIO line " + aName);
    }
    return *found;
}

bool tcGpioModel::changeLevel(tsLine& aLine, int aLevel)
{
    if (aLevel != aLine.level)
    {
        // Only real changes go on the timeline; driving the same level again records nothing and
        // makes no edge.
        mContext.timeline().record(mContext.nowUs(), aLine.signal, static_cast<std::uint64_t>(aLevel));
    }
    // Edges are judged against the old level, so they must be worked out before it is overwritten.
    const bool rising = aLine.level == 0 && aLevel != 0;
    const bool falling = aLine.level != 0 && aLevel == 0;
    aLine.level = aLevel;
    // An edge is queued only on an event line whose armed edge matches it: eeFalling ignores
    // rises, eeRising ignores falls, and eeBoth takes both.
    if (aLine.use == teUse::eeEvents && ((rising && aLine.edge != platform::teGpioEdge::eeFalling) ||
                                         (falling && aLine.edge != platform::teGpioEdge::eeRising)))
    {
        // The kernel's event queue holds kEventQueueLength events and drops what comes while it is full.
        if (aLine.events.size() >= kEventQueueLength)
        {
            // The level still changes when the queue is full; only the event is lost.
            return false;
        }
        aLine.events.push_back(aLevel);
        return true;
    }
    return false;
}

std::string tcGpioModel::nameOf(int aLine) const
{
    const tsLine* found = line(aLine);
    return found == nullptr ? std::string() : found->name;
}

int tcGpioModel::requestOutput(int aLine, int aValue)
{
    tsLine* found = line(aLine);
    if (found == nullptr)
    {
        return EINVAL;
    }
    if (found->use != teUse::eeFree)
    {
        return EBUSY;
    }
    found->use = teUse::eeOutput;
    // Requesting an output drives it at once, with the value normalised to 0 or 1, so a value of 5
    // drives 1.
    changeLevel(*found, aValue != 0 ? 1 : 0);
    return 0;
}

int tcGpioModel::requestInput(int aLine)
{
    tsLine* found = line(aLine);
    if (found == nullptr)
    {
        return EINVAL;
    }
    if (found->use != teUse::eeFree)
    {
        return EBUSY;
    }
    found->use = teUse::eeInput;
    return 0;
}

int tcGpioModel::requestEvents(int aLine, platform::teGpioEdge aEdge)
{
    // Its checks and errors are requestInput's; on success the line becomes an event line with its
    // edge and an empty queue, so no events from before the request are seen.
    const int requested = requestInput(aLine);
    if (requested == 0)
    {
        tsLine* found = line(aLine);
        found->use = teUse::eeEvents;
        found->edge = aEdge;
        found->events.clear();
    }
    return requested;
}

int tcGpioModel::setValue(int aLine, int aValue)
{
    tsLine* found = line(aLine);
    if (found == nullptr || found->use != teUse::eeOutput)
    {
        mContext.violation("GPIO line " + (found == nullptr ? std::to_string(aLine) : found->name) +
                           " driven without being requested as an output");
        // A host write to a line it did not request as an output leaves the level unchanged.
        return EPERM;
    }
    changeLevel(*found, aValue != 0 ? 1 : 0);
    return 0;
}

int tcGpioModel::getValue(int aLine, int& aValue) const
{
    const tsLine* found = line(aLine);
    if (found == nullptr || found->use == teUse::eeFree)
    {
        // A line in any requested use may be read, outputs included; a free line gives EPERM.
        return EPERM;
    }
    aValue = found->level;
    return 0;
}

int tcGpioModel::takeEvent(int aLine, int& aValue)
{
    tsLine* found = line(aLine);
    if (found == nullptr || found->use != teUse::eeEvents)
    {
        // Unlike the other host calls, this returns a negative errno, because 0 and 1 already
        // carry meaning.
        return -EPERM;
    }
    if (found->events.empty())
    {
        return 0;
    }
    aValue = found->events.front();
    found->events.pop_front();
    return 1;
}

int tcGpioModel::release(int aLine)
{
    tsLine* found = line(aLine);
    if (found == nullptr || found->use == teUse::eeFree)
    {
        return EPERM;
    }
    // A released output keeps the level it was driven to, as the pin does until something else drives it.
    found->use = teUse::eeFree;
    // Releasing also drops queued events, so a later request starts with an empty queue.
    found->events.clear();
    return 0;
}

int tcGpioModel::level(const std::string& aName) const { return named(aName).level; }

bool tcGpioModel::isOutput(const std::string& aName) const { return named(aName).use == teUse::eeOutput; }

bool tcGpioModel::drive(const std::string& aName, int aLevel)
{
    tsLine& found = const_cast<tsLine&>(named(aName));
    if (found.use == teUse::eeOutput)
    {
        // The test may drive free, input and event lines, but a line the host holds as an output
        // belongs to the host, so driving it is an error in the test.
        throw std::logic_error("GPIO line " + aName + " is an output of the host");
    }
    return changeLevel(found, aLevel != 0 ? 1 : 0);
}

}  // namespace emu
