// The process's board seam: the installed one, else the process's backend and working directory.
#include "sys/board_seam.h"

#include <atomic>

namespace platform
{
namespace
{

std::atomic<const tsBoardSeam*> gInstalledSeam{nullptr};

}  // namespace

tsBoardSeam processSeam()
{
    const tsBoardSeam* installed = gInstalledSeam.load();
    return installed != nullptr ? *installed : tsBoardSeam{&sys(), {}};
}

tcInstalledSeam::tcInstalledSeam(const tsBoardSeam& aSeam)
    : mSeam(aSeam),
      mpOuter(gInstalledSeam.exchange(&mSeam))
{
}

tcInstalledSeam::~tcInstalledSeam() { gInstalledSeam.store(mpOuter); }

}  // namespace platform
