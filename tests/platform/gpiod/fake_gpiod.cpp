// The state of the GPIO lines' tests' stand-in for libgpiod, shared by its form for the API 1 and the API 2.
#include "fake_gpiod.h"

#include <cerrno>

namespace fake_gpiod
{

tsState& state()
{
    static tsState theState;
    return theState;
}

tsChip* chipAt(const char* apPath)
{
    for (tsChip& chip : state().chips)
    {
        if (chip.path == apPath)
        {
            return &chip;
        }
    }
    return nullptr;
}

tsChip* openChip(const char* apPath)
{
    tsChip* chip = chipAt(apPath);
    if (chip == nullptr || chip->openError != 0)
    {
        errno = chip == nullptr ? ENOENT : chip->openError;
        return nullptr;
    }
    ++state().openHandles;
    return chip;
}

int hold(tsLine& arLine, const char* apConsumer, teDirection aDirection, teEdge aEdge, int aLevel)
{
    if (arLine.held)
    {
        errno = EBUSY;
        return -1;
    }
    arLine.held = true;
    arLine.consumer = apConsumer;
    arLine.direction = aDirection;
    arLine.edge = aEdge;
    if (aDirection == teDirection::eeOutput)
    {
        arLine.level = aLevel;
    }
    return 0;
}

}  // namespace fake_gpiod
