// tc120MXSFpga: every FPGA core of the 120MXS sensor board, at the board's fixed core addresses.
#pragma once

#include "fpga/canon120_frame_ctrl.h"
#include "fpga/fpga_result.h"
#include "fpga/register_window.h"
#include "framekit/roi.h"
#include "gatecores/bad_pixel_replacement.h"
#include "gatecores/pixel_shift.h"
#include "gatecores/pwm.h"
#include "sys/board_seam.h"

#include <memory>
#include <string>

namespace RozEdarur
{
// The 120MXS full array: the coordinates of the bad-pixel map, the board's region after construction and the
// region GetCameraInfo reports.
extern const ROI kFullArrayRoi;

class tc120MXSFpga
{
public:
    // aAddressFile is accepted and not read: the core addresses are fixed. The cores are reached through aSeam's
    // system, which must outlive this object; the bad-pixel map is read from its directory.
    explicit tc120MXSFpga(const std::string& aAddressFile,
                          const platform::tsBoardSeam& aSeam = platform::processSeam());
    virtual ~tc120MXSFpga() = default;
    tc120MXSFpga(const tc120MXSFpga&) = delete;
    tc120MXSFpga& operator=(const tc120MXSFpga&) = delete;

    // Done when every core is ready, else eeCoresMissing with a bit for each core that is not.
    static constexpr unsigned kSysIdMissing = 1U << 0;
    static constexpr unsigned kFrameCtrlMissing = 1U << 1;
    static constexpr unsigned kPwmMissing = 1U << 2;
    static constexpr unsigned kPixelShiftMissing = 1U << 3;
    static constexpr unsigned kBadPixelMissing = 1U << 4;
    tsFpgaResult initialize();
    // The windows this class and the frame controller map (initialize()'s bits 0 and 1) are both mapped. /dev/mem
    // serves every core, so without them the board has no core to use.
    bool coresMapped() const { return mSysId.ok() && mFrameCtrl.initialized(); }
    // Holds (true) or releases (false) the pixel-shift and bad-pixel cores in reset.
    bool resetPipeline(bool aReset);
    float getClockMhz() const { return mClockMhz; }
    // Kept for the board's interface; the cores have nothing to set for them.
    void setExposureMode(bool aExternal);
    void setExternalTrigger(bool aEnable);
    // The two system identification words in hexadecimal, joined by a full stop; "unmapped" without the window.
    std::string getSysId() const;
    void dumpRegisters();

    tcCanon120FrameCtrl& frameCtrl() { return mFrameCtrl; }
    tcPwm& pwm() { return mPwm; }
    tcPixelShift& pixelShift() { return mPixelShift; }
    tcBadPixelReplacement& badPixelReplacement() { return mBadPixelReplacement; }

private:
    float mClockMhz;
    tcRegisterWindow mSysId;
    tcCanon120FrameCtrl mFrameCtrl;
    tcPwm mPwm;
    tcPixelShift mPixelShift;
    tcBadPixelReplacement mBadPixelReplacement;
    std::unique_ptr<tcRegisterWindow> mPll;
};

}  // namespace RozEdarur
