// emu::tcUioNode, emu::tcMemNode and emu::tcIomemNode: the FPGA's device nodes: the PWM core's interrupt (UIO),
// /dev/mem and the kernel's /proc/iomem over it.
#pragma once

#include "emulator/attribute_node.h"
#include "emulator/board_context.h"
#include "emulator/device_node.h"
#include "emulator/pwm_model.h"

namespace emu
{

// Waits run on virtual time: a wait for an interrupt moves the clock to it at once; one that will never come
// fails with EDEADLK instead of hanging the host.
class tcUioNode : public tcDeviceNode
{
public:
    tcUioNode(tcPwmModel& aPwm, tcBoardContext& aContext)
        : mPwm(aPwm),
          mContext(aContext)
    {
    }
    std::unique_ptr<tcOpenFile> open(int aFlags) override;

private:
    tcPwmModel& mPwm;
    tcBoardContext& mContext;
};

// /dev/mem, whose mappings are the FPGA space's regions.
class tcMemNode : public tcDeviceNode
{
public:
    explicit tcMemNode(tcFpgaSpace& aSpace)
        : mSpace(aSpace)
    {
    }
    std::unique_ptr<tcOpenFile> open(int aFlags) override;
    int unmap(void* apAddress, std::size_t aLength) override { return mSpace.unmap(apAddress, aLength); }

private:
    tcFpgaSpace& mSpace;
};

// /proc/iomem, drawn from the FPGA space's ranges when it is opened.
class tcIomemNode : public tcDeviceNode
{
public:
    explicit tcIomemNode(tcFpgaSpace& aSpace)
        : mSpace(aSpace)
    {
    }
    int accessMode() const override { return O_RDONLY; }
    std::unique_ptr<tcOpenFile> open(int aFlags) override { return tcAttributeNode(mSpace.iomem()).open(aFlags); }

private:
    tcFpgaSpace& mSpace;
};

}  // namespace emu
