// tcDevMemTimingCoreWindow: the timing-generator core's register window, the platform's /dev/mem core window.
#pragma once

#include <cstdint>
#include <memory>

#include "seqforge/timing_core_window.h"
#include "sys/core_window.h"

// The core's registers by index through a tcCoreWindow: mapped, accessed and waited on through the system-call
// seam, and safe when the mapping failed (reads 0, writes dropped).
class tcDevMemTimingCoreWindow final : public tcTimingCoreWindow
{
public:
    // Maps the page-aligned window that holds the core's 128 registers at physical address aAddress from
    // "/dev/mem". An address off a register boundary, or one whose registers would pass 4 GiB, is refused with
    // a message and maps nothing.
    explicit tcDevMemTimingCoreWindow(std::uint32_t aAddress);

    bool usable() const override { return mWindow != nullptr && mWindow->ok(); }
    std::uint32_t read(std::uint32_t aRegister) override;
    void write(std::uint32_t aRegister, std::uint32_t aValue) override;
    void wait(std::uint32_t aMicroseconds) override;

private:
    std::unique_ptr<platform::tcCoreWindow> mWindow;  // none when the address was refused
};
