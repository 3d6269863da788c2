// tcCanon120FrameCtrl: driver of the frame controller core that receives and frames the sensor's LVDS lanes.
#pragma once

#include "fpga/fpga_result.h"
#include "fpga/register_window.h"

#include <cstdint>

namespace RozEdarur
{

class tcCanon120FrameCtrl
{
public:
    struct tsStatus
    {
        bool aligned;
        bool locked;
    };
    struct tsResolutionConfig
    {
        std::uint16_t height;
        std::uint16_t width;
    };
    struct tsBlankOffsetConfig
    {
        std::uint16_t vertical;
        std::uint16_t horizontal;
    };
    struct tsRoiConfig
    {
        std::uint16_t y;
        std::uint16_t x;
    };

    // The core's registers, and the waits of its link training, go through aSystem, which must outlive the core.
    explicit tcCanon120FrameCtrl(unsigned aBase, platform::tcSystem& aSystem = platform::sys());
    virtual ~tcCanon120FrameCtrl() = default;
    tcCanon120FrameCtrl(const tcCanon120FrameCtrl&) = delete;
    tcCanon120FrameCtrl& operator=(const tcCanon120FrameCtrl&) = delete;

    bool initialized() const { return mWindow.ok(); }

    bool readCoreEnabled();
    tsStatus readStatus();
    unsigned readLaneInversion();
    void setLaneInversion(unsigned aMask);
    unsigned readIrqFlags();
    void clearIrqFlags(unsigned aMask);
    unsigned readIrqMask();
    void setIrqMask(unsigned aMask);
    tsResolutionConfig readRoiResCntConfig();
    void setRoiResCntConfig(tsResolutionConfig aConfig);
    tsBlankOffsetConfig readBlankOffsetConfig();
    void setBlankOffsetConfig(tsBlankOffsetConfig aConfig);
    tsRoiConfig readRoiConfig();
    void setRoiConfig(tsRoiConfig aConfig);
    unsigned readDPAReset();
    void setDPAReset(unsigned aLanes);
    unsigned readDPAFifoReset();
    void setDPAFifoReset(unsigned aLanes);
    unsigned readDPAHold();
    void setDPAHold(unsigned aLanes);
    unsigned readDPALock();
    void setIndexSync(unsigned aValue);
    void setFrameTimestamp(unsigned aValue);
    unsigned readCoreId();
    unsigned readCoreRev();
    unsigned readCoreCaps();
    unsigned readWriteFaults();
    void clearWriteFaults(unsigned aMask);
    unsigned readBiasSubtract();
    void setBiasSubtract(unsigned aValue);

    // true: enables the core and trains the link; done when it is up, else the stage of the training that timed
    // out. false: disables the core; done.
    tsFpgaResult enableCore(bool aEnable);
    // Eighteen lines of register values on standard output.
    void dumpRegisters();

private:
    std::uint32_t upperHalf(std::uint32_t aOffset) { return mWindow.read(aOffset) >> 16; }
    std::uint32_t lowerHalf(std::uint32_t aOffset) { return mWindow.read(aOffset) & 0xFFFFU; }
    // The link's training stages, each true when its lock or alignment came within the poll limit.
    bool lockPll();
    bool lockDpa();
    bool alignWords();

    platform::tcSystem& mSystem;
    tcRegisterWindow mWindow;
};

}  // namespace RozEdarur
