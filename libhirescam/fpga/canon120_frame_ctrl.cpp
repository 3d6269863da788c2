// tcCanon120FrameCtrl: register accessors of the frame controller and its register dump.
#include "fpga/canon120_frame_ctrl.h"

#include "fpga/frame_ctrl_registers.h"
#include "logsink/log.h"

namespace RozEdarur
{

namespace reg = frame_ctrl;

// The window spans reg::kRegisterCount registers from aBase, and initialized() reports whether it
// came up; mSystem is kept for the waits of link training in enableCore.
tcCanon120FrameCtrl::tcCanon120FrameCtrl(unsigned aBase, platform::tcSystem& aSystem)
    : mSystem(aSystem),
      mWindow(aSystem, aBase, reg::kRegisterCount)
{
}

// True only while the kCoreEnable bit of the control register is set; other control bits are
// ignored.
bool tcCanon120FrameCtrl::readCoreEnabled() { return (mWindow.read(reg::kControl) & reg::kCoreEnable) != 0; }

tcCanon120FrameCtrl::tsStatus tcCanon120FrameCtrl::readStatus()
{
    // Each flag is taken from its own read of the status register, so aligned and locked come from
    // two separate reads.
    tsStatus status{};
    status.aligned = (mWindow.read(reg::kStatus) & reg::kAligned) != 0;
    status.locked = (mWindow.read(reg::kStatus) & reg::kLocked) != 0;
    return status;
}

unsigned tcCanon120FrameCtrl::readLaneInversion() { return mWindow.read(reg::kLaneInversion); }
void tcCanon120FrameCtrl::setLaneInversion(unsigned aMask)
{
    // Bits outside reg::kAllLanes are dropped before the write, so only lane bits reach the
    // register.
    mWindow.write(reg::kLaneInversion, aMask & reg::kAllLanes);
}
unsigned tcCanon120FrameCtrl::readIrqFlags() { return mWindow.read(reg::kIrqFlags); }
// The mask is written as given; which flags it clears is up to the core.
void tcCanon120FrameCtrl::clearIrqFlags(unsigned aMask) { mWindow.write(reg::kIrqFlags, aMask); }
unsigned tcCanon120FrameCtrl::readIrqMask() { return mWindow.read(reg::kIrqMask); }
void tcCanon120FrameCtrl::setIrqMask(unsigned aMask) { mWindow.write(reg::kIrqMask, aMask); }

tcCanon120FrameCtrl::tsResolutionConfig tcCanon120FrameCtrl::readRoiResCntConfig()
{
    // Height sits in the upper half of the resolution word and width in the lower half, each taken
    // from its own read.
    tsResolutionConfig config{};
    config.height = static_cast<std::uint16_t>(upperHalf(reg::kResolution));
    config.width = static_cast<std::uint16_t>(lowerHalf(reg::kResolution));
    return config;
}

void tcCanon120FrameCtrl::setRoiResCntConfig(tsResolutionConfig aConfig)
{
    // The word is height shifted into bits 31..16 with width in bits 15..0: for example, height
    // 2304 and width 13312 give 0x09003400. Each value fits because the fields are 16 bits wide.
    mWindow.write(reg::kResolution, static_cast<std::uint32_t>(aConfig.height) << 16 | aConfig.width);
}

tcCanon120FrameCtrl::tsBlankOffsetConfig tcCanon120FrameCtrl::readBlankOffsetConfig()
{
    // Same layout as the resolution word: vertical blanking in the upper half, horizontal offset
    // in the lower half.
    tsBlankOffsetConfig config{};
    config.vertical = static_cast<std::uint16_t>(upperHalf(reg::kBlankOffset));
    config.horizontal = static_cast<std::uint16_t>(lowerHalf(reg::kBlankOffset));
    return config;
}

void tcCanon120FrameCtrl::setBlankOffsetConfig(tsBlankOffsetConfig aConfig)
{
    // programMultipleROI passes vertical 33 and the image's first column plus 32; with column 64
    // that is 0x00210060.
    mWindow.write(reg::kBlankOffset, static_cast<std::uint32_t>(aConfig.vertical) << 16 | aConfig.horizontal);
}

tcCanon120FrameCtrl::tsRoiConfig tcCanon120FrameCtrl::readRoiConfig()
{
    // The origin word keeps the row in the upper half and the column in the lower half, in the
    // reverse order of tsRoiConfig's x,y reading.
    tsRoiConfig config{};
    config.y = static_cast<std::uint16_t>(upperHalf(reg::kRoiOrigin));
    config.x = static_cast<std::uint16_t>(lowerHalf(reg::kRoiOrigin));
    return config;
}

void tcCanon120FrameCtrl::setRoiConfig(tsRoiConfig aConfig)
{
    mWindow.write(reg::kRoiOrigin, static_cast<std::uint32_t>(aConfig.y) << 16 | aConfig.x);
}

// Reset, FIFO-reset and lock readbacks keep only lane bits, and their writes are masked the same
// way. readDPAHold returns the whole word while setDPAHold masks.
unsigned tcCanon120FrameCtrl::readDPAReset() { return mWindow.read(reg::kDpaReset) & reg::kAllLanes; }
void tcCanon120FrameCtrl::setDPAReset(unsigned aLanes) { mWindow.write(reg::kDpaReset, aLanes & reg::kAllLanes); }
unsigned tcCanon120FrameCtrl::readDPAFifoReset() { return mWindow.read(reg::kDpaFifoReset) & reg::kAllLanes; }
void tcCanon120FrameCtrl::setDPAFifoReset(unsigned aLanes)
{
    mWindow.write(reg::kDpaFifoReset, aLanes & reg::kAllLanes);
}
unsigned tcCanon120FrameCtrl::readDPAHold() { return mWindow.read(reg::kDpaHold); }
void tcCanon120FrameCtrl::setDPAHold(unsigned aLanes) { mWindow.write(reg::kDpaHold, aLanes & reg::kAllLanes); }
unsigned tcCanon120FrameCtrl::readDPALock() { return mWindow.read(reg::kDpaLock) & reg::kAllLanes; }
// Index sync and the frame timestamp are written unmasked.
void tcCanon120FrameCtrl::setIndexSync(unsigned aValue) { mWindow.write(reg::kIndexSync, aValue); }
void tcCanon120FrameCtrl::setFrameTimestamp(unsigned aValue) { mWindow.write(reg::kFrameTimestamp, aValue); }
unsigned tcCanon120FrameCtrl::readCoreId() { return mWindow.read(reg::kCoreId); }
unsigned tcCanon120FrameCtrl::readCoreRev() { return mWindow.read(reg::kCoreRev); }
unsigned tcCanon120FrameCtrl::readCoreCaps() { return mWindow.read(reg::kCoreCaps); }
unsigned tcCanon120FrameCtrl::readWriteFaults() { return mWindow.read(reg::kWriteFaults); }
// The write-fault mask is written as given, like clearIrqFlags.
void tcCanon120FrameCtrl::clearWriteFaults(unsigned aMask) { mWindow.write(reg::kWriteFaults, aMask); }
unsigned tcCanon120FrameCtrl::readBiasSubtract() { return mWindow.read(reg::kBiasSubtract); }
void tcCanon120FrameCtrl::setBiasSubtract(unsigned aValue) { mWindow.write(reg::kBiasSubtract, aValue); }

// Each line comes from a fresh read through the accessors above, at debug level, so the dump shows
// the core's registers as they are, not values the board set.
void tcCanon120FrameCtrl::dumpRegisters()
{
    LOG(Fpga, Debug) << "FPGA register dump\n";
    LOG(Fpga, Debug) << "Core enabled:\t" << readCoreEnabled() << '\n';
    LOG(Fpga, Debug) << std::hex << "Core ID:\t0x" << readCoreId() << '\n';
    LOG(Fpga, Debug) << std::hex << "Core Rev:\t0x" << readCoreRev() << '\n';
    LOG(Fpga, Debug) << std::hex << "Core Caps:\t0x" << readCoreCaps() << '\n';
    // One status read serves both printed flags, although readStatus itself reads the register
    // twice.
    const tsStatus status = readStatus();
    LOG(Fpga, Debug) << std::hex << "Status: Aligned " << status.aligned << " Locked " << status.locked << '\n';
    LOG(Fpga, Debug) << std::hex << "Lane Inversion:\t0x" << readLaneInversion() << '\n';
    LOG(Fpga, Debug) << std::hex << "Irq Flags:\t0x" << readIrqFlags() << '\n';
    LOG(Fpga, Debug) << std::hex << "Irq Mask:\t0x" << readIrqMask() << '\n';
    // The three split words are printed as decimal halves, in the field order of their config
    // structs.
    const tsResolutionConfig resolution = readRoiResCntConfig();
    LOG(Fpga, Debug) << "Roi Res Cnt Cfg:\tH: " << resolution.height << " W: " << resolution.width << '\n';
    const tsBlankOffsetConfig blank = readBlankOffsetConfig();
    LOG(Fpga, Debug) << "Blank Cfg:\tV: " << blank.vertical << " H: " << blank.horizontal << '\n';
    const tsRoiConfig roi = readRoiConfig();
    LOG(Fpga, Debug) << "ROI Cfg:\tx: " << roi.x << " y: " << roi.y << '\n';
    LOG(Fpga, Debug) << std::hex << "DPA Reset:\t0x" << readDPAReset() << '\n';
    LOG(Fpga, Debug) << std::hex << "DPA Fifo Reset:\t0x" << readDPAFifoReset() << '\n';
    LOG(Fpga, Debug) << std::hex << "DPA Hold:\t0x" << readDPAHold() << '\n';
    LOG(Fpga, Debug) << std::hex << "DPA Lock:\t0x" << readDPALock() << '\n';
    LOG(Fpga, Debug) << std::hex << "Write Faults:\t0x" << readWriteFaults() << '\n';
    LOG(Fpga, Debug) << std::hex << "Bias Subtract:\t0x" << readBiasSubtract() << '\n';
}

}  // namespace RozEdarur
