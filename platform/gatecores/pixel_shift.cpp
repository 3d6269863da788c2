// tcPixelShift: direction and amount share one register.
#include "gatecores/pixel_shift.h"

#include "gatecores/core_registers.h"
#include "logsink/log.h"

namespace shift = gatecores::pixel_shift;

namespace
{

LOG_DEFINE_CATEGORY(PixelShift)

}  // namespace

// The window spans the registers from aBase up to and including the 4-byte identification word,
// kId + 4 bytes.
tcPixelShift::tcPixelShift(unsigned aBase, platform::tcSystem& aSystem)
    : mWindow(aSystem, aBase, shift::kId + 4, logCategoryPixelShift())
{
}

bool tcPixelShift::initialized() const { return mWindow.ok() && mWindow.read(shift::kId) == shift::kIdValue; }

void tcPixelShift::reset(bool aReset) { mWindow.setBits(shift::kControl, shift::kReset, aReset); }

bool tcPixelShift::setShift(teShiftDirection aDirection, unsigned char aAmount)
{
    // The amount field is bits 3..0; refusing here leaves the register untouched.
    if (aAmount > shift::kMaxAmount)
    {
        LOG(PixelShift, Error) << "tcPixelShift: shift of " << static_cast<unsigned>(aAmount) << " bits refused (0 to "
                               << shift::kMaxAmount << ")\n";
        return false;
    }
    // Direction and amount share one write, e.g. right by 3 writes 0x100 | 3 = 0x103, left by 3
    // writes 0x003.
    mWindow.write(shift::kShift, (aDirection == eeShiftRight ? shift::kRight : 0U) | aAmount);
    return true;
}
