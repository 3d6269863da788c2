// emu::tcBoardContext: a stepped clock; a long wait with a busy model is cut short to keep the steps bounded.
#include "emulator/board_context.h"

#include "emulator/virtual_clock.h"

namespace emu
{
namespace
{
// Beyond this many stops in one advance (a free-running PWM over hours of virtual time) the rest is one jump:
// the models count what passed but record only where they end up.
constexpr int kMaxStops = 20000;
}  // namespace

void tcBoardContext::settle()
{
    for (tcTimedModel* model : mModels)
    {
        model->settle(mNowUs);
    }
}

void tcBoardContext::advance(std::int64_t aMicroseconds)
{
    const std::int64_t target = advancedClock(mNowUs, aMicroseconds);
    for (int stop = 0; stop < kMaxStops; ++stop)
    {
        std::int64_t next = target;
        for (const tcTimedModel* model : mModels)
        {
            const std::int64_t change = model->nextChangeUs();
            if (change != tcTimedModel::kNever && change > mNowUs && change < next)
            {
                next = change;
            }
        }
        mNowUs = next;
        settle();
        if (next == target)
        {
            return;
        }
    }
    mNowUs = target;
    settle();
}

}  // namespace emu
