// tcBadPixelReplacement: a map is written to the map memory before the reader is told how many entries it holds.
#include "gatecores/bad_pixel_replacement.h"

#include "gatecores/bad_pixel_map.h"
#include "gatecores/core_registers.h"
#include "logsink/log.h"
#include "sys/board_file.h"
#include "sys/system.h"

namespace bad = gatecores::bad_pixel;

namespace
{

LOG_DEFINE_CATEGORY(BadPixel)

// A map file holds at most the core's capacity of pixels, a line each with room for a comment.
constexpr std::size_t kMapFileSizeLimit = 1024 * 1024;

}  // namespace

tcBadPixelReplacement::tcBadPixelReplacement(unsigned aCore, unsigned aReader, unsigned aRegion, unsigned aMap,
                                             RozEdarur::ROI aSensor, const platform::tsBoardSeam& aSeam)
    : mSeam(aSeam),
      mSensor(aSensor),
      mMapAddress(aMap),
      mCore(aSeam.sys(), aCore, bad::kId + 4, logCategoryBadPixel()),
      mReader(aSeam.sys(), aReader, bad::kReaderId + 4, logCategoryBadPixel()),
      mRegion(aSeam.sys(), aRegion, bad::kSize + 4, logCategoryBadPixel()),
      mMap(aSeam.sys(), aMap, bad::kMapCapacity * 4, logCategoryBadPixel())
{
}

bool tcBadPixelReplacement::windowsMapped() const { return mCore.ok() && mReader.ok() && mRegion.ok() && mMap.ok(); }

bool tcBadPixelReplacement::initialize()
{
    if (!windowsMapped() || mCore.read(bad::kId) != bad::kIdValue ||
        mReader.read(bad::kReaderId) != bad::kReaderIdValue)
    {
        return false;
    }
    mReader.write(bad::kMapAddress, mMapAddress);
    setRoi(mSensor);
    return (mCore.read(bad::kStatus) & bad::kReady) != 0;
}

void tcBadPixelReplacement::reset(bool aReset) { mCore.setBits(bad::kControl, bad::kReset, aReset); }

bool tcBadPixelReplacement::setData(const std::string& aData)
{
    std::string text = aData;
    if (!aData.empty() && aData.find('\n') == std::string::npos)
    {
        const platform::tsBoardFile file = platform::readBoardFile(mSeam.pathOf(aData), kMapFileSizeLimit);
        if (file.status != platform::tsBoardFile::eeRead)
        {
            LOG(BadPixel, Error) << aData << ": " << file.error << '\n';
            return false;
        }
        text = file.text;
    }
    const tsBadPixelMap map = tsBadPixelMap::parse(text, static_cast<std::uint32_t>(mSensor.width),
                                                   static_cast<std::uint32_t>(mSensor.height), bad::kMapCapacity);
    if (!map.error.empty())
    {
        LOG(BadPixel, Error) << "tcBadPixelReplacement: bad pixel map refused: " << map.error << '\n';
        return false;
    }
    // Replacement stops while the map changes, so the core never walks a half-written map.
    mCore.setBits(bad::kControl, bad::kOn, false);
    for (std::size_t index = 0; index < map.entries.size(); ++index)
    {
        mMap.write(static_cast<std::uint32_t>(index * 4), map.entries[index]);
    }
    // The map is RAM, mapped write-combining: its words must land before the reader is told to read them.
    mSeam.sys().writeBarrier();
    mReader.write(bad::kMapCount, static_cast<std::uint32_t>(map.entries.size()));
    mCore.setBits(bad::kControl, bad::kOn, !map.entries.empty());
    if (!map.entries.empty())
    {
        // Kept as map text, never as a name: a map whose last line has no newline would read as a file name.
        mDefaultData = text.back() == '\n' ? text : text + '\n';
    }
    return true;
}

void tcBadPixelReplacement::setRoi(RozEdarur::ROI aRoi)
{
    const auto half = [](std::int32_t aValue) { return static_cast<std::uint32_t>(aValue) & 0xFFFFU; };
    mRegion.write(bad::kOrigin, half(aRoi.y) << 16 | half(aRoi.x));
    mRegion.write(bad::kSize, half(aRoi.height) << 16 | half(aRoi.width));
}

void tcBadPixelReplacement::setColor(bool aColor) { mCore.setBits(bad::kControl, bad::kColor, aColor); }

void tcBadPixelReplacement::setMapState(bool aDisplay) { mCore.setBits(bad::kControl, bad::kMapDisplay, aDisplay); }

int tcBadPixelReplacement::mapState() const { return (mCore.read(bad::kControl) & bad::kMapDisplay) != 0 ? 1 : 0; }

int tcBadPixelReplacement::onState() const { return (mCore.read(bad::kControl) & bad::kOn) != 0 ? 1 : 0; }

void tcBadPixelReplacement::dumpRegisters()
{
    LOG(BadPixel, Debug) << "Bad pixel replacement register dump\n";
    LOG(BadPixel, Debug) << std::hex << "Control:\t0x" << mCore.read(bad::kControl) << '\n';
    LOG(BadPixel, Debug) << std::hex << "Status:\t0x" << mCore.read(bad::kStatus) << '\n';
    LOG(BadPixel, Debug) << std::hex << "Map Address:\t0x" << mReader.read(bad::kMapAddress) << '\n';
    LOG(BadPixel, Debug) << "Map Count:\t" << mReader.read(bad::kMapCount) << '\n';
    LOG(BadPixel, Debug) << "Origin:\ty: " << (mRegion.read(bad::kOrigin) >> 16)
                         << " x: " << (mRegion.read(bad::kOrigin) & 0xFFFFU) << '\n';
    LOG(BadPixel, Debug) << "Size:\tH: " << (mRegion.read(bad::kSize) >> 16)
                         << " W: " << (mRegion.read(bad::kSize) & 0xFFFFU) << '\n';
}
