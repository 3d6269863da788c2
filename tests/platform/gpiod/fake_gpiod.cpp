// The state of the GPIO lines' tests' stand-in for libgpiod, shared by its form for the API 1 and the API 2.
#include "fake_gpiod.h"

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

}  // namespace fake_gpiod
