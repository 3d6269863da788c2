// tc120MXSFpga: constructs the board's cores in map order and reports, resets and dumps them.
#include "fpga/fpga_120mxs.h"

#include "logsink/log.h"

#include <sstream>

LOG_DEFINE_CATEGORY(Fpga)

namespace RozEdarur
{

namespace
{

// The board's fixed core map (physical bases) and the sizes of the windows this class maps itself.
constexpr std::uint32_t kSysIdBase = 0xFF200000;
constexpr std::uint32_t kSysIdRegisters = 32;
constexpr std::uint32_t kPllBase = 0xFF204000;
constexpr std::uint32_t kPllRegisters = 512;
constexpr unsigned kPwmBase = 0xFF211000;
constexpr unsigned kFrameCtrlBase = 0xFF212000;
constexpr unsigned kBadPixelCoreBase = 0xFF215000;
constexpr unsigned kBadPixelReaderBase = 0xFF216000;
constexpr unsigned kBadPixelRegionBase = 0xFF219000;
constexpr unsigned kBadPixelMapBase = 0x12000000;
constexpr unsigned kPixelShiftBase = 0xFF217000;

// The PWM core's interrupt device and the cores' clock.
constexpr const char* kPwmInterruptDevice = "/dev/uio1";
constexpr float kClockMhz = 45.0F;

// Registers read here: the two identification words and the PLL register shown in the dump.
constexpr std::uint32_t kSysIdWord0 = 0x000;
constexpr std::uint32_t kSysIdWord1 = 0x004;
constexpr std::uint32_t kPllDumpRegister = 0xC0;

}  // namespace

const ROI kFullArrayRoi(0, 0, 13280, 9184);

tc120MXSFpga::tc120MXSFpga(const std::string& /*aAddressFile*/, const platform::tsBoardSeam& aSeam)
    : mClockMhz(kClockMhz),
      mSysId(aSeam.sys(), kSysIdBase, kSysIdRegisters),
      mFrameCtrl(kFrameCtrlBase, aSeam.sys()),
      mPwm(kPwmBase, static_cast<double>(kClockMhz), kPwmInterruptDevice, aSeam.sys()),
      mPixelShift(kPixelShiftBase, aSeam.sys()),
      mBadPixelReplacement(kBadPixelCoreBase, kBadPixelReaderBase, kBadPixelRegionBase, kBadPixelMapBase,
                           RozEdarur::kFullArrayRoi, aSeam),
      mPll(std::make_unique<tcRegisterWindow>(aSeam.sys(), kPllBase, kPllRegisters))
{
}

tsFpgaResult tc120MXSFpga::initialize()
{
    unsigned missing = 0;
    missing |= mSysId.ok() ? 0 : kSysIdMissing;
    missing |= mFrameCtrl.initialized() ? 0 : kFrameCtrlMissing;
    missing |= mPwm.initialized() ? 0 : kPwmMissing;
    missing |= mPixelShift.initialized() ? 0 : kPixelShiftMissing;
    missing |= mBadPixelReplacement.initialize() ? 0 : kBadPixelMissing;
    return missing == 0 ? tsFpgaResult::done() : tsFpgaResult{tsFpgaResult::eeCoresMissing, missing};
}

bool tc120MXSFpga::resetPipeline(bool aReset)
{
    mPixelShift.reset(aReset);
    mBadPixelReplacement.reset(aReset);
    return true;
}

void tc120MXSFpga::setExposureMode(bool /*aExternal*/) {}

void tc120MXSFpga::setExternalTrigger(bool /*aEnable*/) {}

std::string tc120MXSFpga::getSysId() const
{
    // Not "0.0", which a mapped core could hold: an id that was never read says so.
    if (!mSysId.ok())
    {
        return "unmapped";
    }
    std::ostringstream id;
    id << std::hex << mSysId.read(kSysIdWord0) << '.' << mSysId.read(kSysIdWord1);
    return id.str();
}

void tc120MXSFpga::dumpRegisters()
{
    LOG(Fpga, Debug) << "Fpga sys id: " << getSysId() << '\n';
    // The PLL window is not reported by initialize(), so the dump must not rely on it being mapped.
    if (mPll->ok())
    {
        LOG(Fpga, Debug) << "Pll 0xC0 = 0x" << std::hex << mPll->read(kPllDumpRegister * sizeof(std::uint32_t)) << '\n';
    }
    else
    {
        LOG(Fpga, Debug) << "Pll 0xC0 not mapped\n";
    }
    mFrameCtrl.dumpRegisters();
    mPwm.dumpRegisters();
    mBadPixelReplacement.dumpRegisters();
}

}  // namespace RozEdarur
