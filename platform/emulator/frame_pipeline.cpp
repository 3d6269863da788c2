// emu::tcFramePipeline and emu::tcFrameRenderer: a frame's state taken at its start; its pixels made on request.
#include "emulator/frame_pipeline.h"

#include "emulator/core_identities.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace emu
{
namespace
{
// The pixel cores' own register maps, at their windows (tsCoreAddresses).
constexpr std::uint64_t kPixelShift = tsCoreAddresses::kPixelShift;
constexpr std::uint32_t kShift = 0x04;
constexpr std::uint32_t kShiftAmountMask = 0x0F;
constexpr std::uint32_t kShiftRight = 1U << 8;
constexpr std::uint64_t kBadPixelCore = tsCoreAddresses::kBadPixelCore;
constexpr std::uint32_t kBadPixelOn = 1U << 1;
constexpr std::uint32_t kBadPixelColor = 1U << 2;
constexpr std::uint32_t kBadPixelShowMap = 1U << 3;
constexpr std::uint64_t kBadPixelReader = tsCoreAddresses::kBadPixelReader;
constexpr std::uint32_t kMapAddress = 0x00;
constexpr std::uint32_t kMapCount = 0x04;
// Caps how many map entries pixelCores reads, whatever the count register holds.
constexpr std::uint32_t kMapCapacity = 4096;
constexpr std::uint64_t kBadPixelRegion = tsCoreAddresses::kBadPixelRegion;
constexpr std::uint32_t kRegionOrigin = 0x00;

constexpr int kConverterBits = 11;
constexpr std::uint32_t kLanes = 28;
// The full-scale code doubles as an all-bits mask: lane inversion XORs it and the test pattern is
// cut to it.
constexpr std::uint16_t kAllBits = tsSensorArray::kFullScale;

// One 64-bit hash of a pixel (splitmix64's finalizer), for noise that repeats with its seed.
std::uint64_t mix(std::uint64_t aValue)
{
    aValue = (aValue ^ (aValue >> 30)) * 0xBF58476D1CE4E5B9ULL;
    aValue = (aValue ^ (aValue >> 27)) * 0x94D049BB133111EBULL;
    return aValue ^ (aValue >> 31);
}

// Zero-mean, unit-variance noise from four 16-bit uniforms of the hash (their sum's spread is 1/3).
float unitNoise(std::uint64_t aHash)
{
    float sum = 0.0F;
    for (int part = 0; part < 4; ++part)
    {
        sum += static_cast<float>((aHash >> (16 * part)) & 0xFFFF) / 65536.0F;
    }
    // Four uniforms in [0, 1) sum to mean 2 with variance 4 × 1/12 = 1/3; subtracting 2 and
    // scaling by √3 gives mean 0 and variance 1, within about ±3.46.
    return (sum - 2.0F) * 1.7320508F;
}
}  // namespace

std::uint32_t tsPixelCores::depthBits() const
{
    const auto bits = static_cast<std::uint32_t>(kConverterBits);
    if (shiftRight)
    {
        // A right shift drops bits from the 11-bit code and a left shift pads it: right 3 gives 8,
        // left 3 gives 14, left 7 stops at 16, and right 11 or more gives 0.
        return shiftAmount >= bits ? 0 : bits - shiftAmount;
    }
    return std::min<std::uint32_t>(bits + shiftAmount, 16);
}

tcFramePipeline::tcFramePipeline(tcBoardContext& aContext, tcFpgaSpace& aSpace,
                                 tcFrameControllerModel& aFrameController)
    : mContext(aContext),
      mSpace(aSpace),
      mFrameController(aFrameController)
{
}

void tcFramePipeline::setLight(double aLight, double aNoise, std::uint64_t aSeed)
{
    mLight = aLight;
    mNoise = aNoise;
    mSeed = aSeed;
}

tsPixelCores tcFramePipeline::pixelCores()
{
    tsPixelCores cores;
    const std::uint32_t shift = mSpace.read32(kPixelShift + kShift);
    cores.shiftRight = (shift & kShiftRight) != 0;
    cores.shiftAmount = shift & kShiftAmountMask;
    const std::uint32_t control = mSpace.read32(kBadPixelCore);
    cores.replaceBadPixels = (control & kBadPixelOn) != 0;
    cores.colorNeighbours = (control & kBadPixelColor) != 0;
    cores.showMap = (control & kBadPixelShowMap) != 0;
    const std::uint32_t origin = mSpace.read32(kBadPixelRegion + kRegionOrigin);
    // The origin register packs y in the high half and x in the low half, the same layout as the
    // map entries' row << 16 | column.
    cores.mapOriginY = origin >> 16;
    cores.mapOriginX = origin & 0xFFFF;
    // The map is read only when a frame will use it, for replacement or display; otherwise
    // badPixels stays empty.
    if (cores.replaceBadPixels || cores.showMap)
    {
        const std::uint32_t map = mSpace.read32(kBadPixelReader + kMapAddress);
        const std::uint32_t count = std::min(mSpace.read32(kBadPixelReader + kMapCount), kMapCapacity);
        for (std::uint32_t entry = 0; entry < count; ++entry)
        {
            // A map address that is no memory of the board: the reader finds no entries.
            try
            {
                // Entry n lies at map + 4n; the sum is widened to 64 bits so that a map near the
                // top of the 32-bit range does not wrap.
                cores.badPixels.push_back(mSpace.read32(std::uint64_t{map} + 4U * entry));
            }
            catch (const std::out_of_range&)
            {
                // A failed read ends the list, and the entries read before it are kept.
                break;
            }
        }
    }
    return cores;
}

std::string tcFramePipeline::cutRefusal(const tsFrame& aFrame)
{
    // Checks run in a fixed order and only the first failure is reported, so a frame with several
    // faults names the link fault, then the region fault, first.
    const tsFrameCut& cut = aFrame.cut;
    if (!cut.linkUp)
    {
        return "frame started with the link down: the frame controller's lanes are not aligned";
    }
    const std::int64_t firstRow = aFrame.sensor.firstImageRow();
    const std::int64_t rows = aFrame.sensor.imageRows();
    // The region's rows must lie inside the sensor's image rows: with image rows 10 to 489, a
    // region of 100 rows from row 400 reaches row 499 and is refused.
    if (cut.originY < firstRow || cut.originY + std::int64_t{cut.height} > firstRow + rows)
    {
        return "region rows " + std::to_string(cut.originY) + " to " +
               std::to_string(std::int64_t{cut.originY} + cut.height - 1) + " are not inside the image rows " +
               std::to_string(firstRow) + " to " + std::to_string(firstRow + rows - 1) + " that the sensor reads";
    }
    if (cut.width == 0 || cut.height == 0)
    {
        return "resolution " + std::to_string(cut.width) + " x " + std::to_string(cut.height) + " takes no pixels";
    }
    if (cut.horizontalOffset + cut.width > static_cast<std::uint32_t>(tsSensorArray::kLineColumns))
    {
        return "resolution width " + std::to_string(cut.width) + " from horizontal offset " +
               std::to_string(cut.horizontalOffset) + " passes the end of the sensor's " +
               std::to_string(tsSensorArray::kLineColumns) + "-column lines";
    }
    // Index of the region's first row among the lines the sensor sends, where image rows begin
    // after kLeadingLines overhead lines; every line of the region must be an image row.
    const std::int64_t firstLine = std::int64_t{cut.verticalOffset} + cut.originY - firstRow;
    if (firstLine < tsSensorArray::kLeadingLines || firstLine + cut.height > tsSensorArray::kLeadingLines + rows)
    {
        return "resolution of " + std::to_string(cut.height) + " rows from vertical offset " +
               std::to_string(cut.verticalOffset) + " takes lines without rows (the sensor's rows are lines " +
               std::to_string(tsSensorArray::kLeadingLines) + " to " +
               std::to_string(tsSensorArray::kLeadingLines + rows - 1) + ")";
    }
    return {};
}

void tcFramePipeline::frameStarted(const tsSensorReadout& aReadout, std::int64_t aReadoutUs)
{
    const tsFrameCut cut = mFrameController.frameCut();
    if (!cut.enabled)
    {
        // A disabled core takes nothing from the link: no frame.
        return;
    }
    // The previous frame's refusal is taken before mLast is replaced, so a fault that persists is
    // reported only on the frame where it appears or changes; with no earlier frame (sequence 0),
    // every fault counts as new.
    const std::string before = mLast.sequence == 0 ? std::string() : cutRefusal(mLast);
    tsFrame frame;
    frame.sequence = mLast.sequence + 1;
    frame.startUs = mContext.nowUs();
    frame.endUs = frame.startUs + aReadoutUs;
    frame.sensor = aReadout;
    frame.cut = cut;
    // Cores, stream settings, scene and light are all stored in the frame, so a renderer made
    // later sees the state at the frame's start rather than the registers' current values.
    frame.cores = pixelCores();
    if (mStreamSource)
    {
        frame.stream = mStreamSource();
    }
    frame.scene = mScene;
    frame.light = mLight;
    frame.noise = mNoise;
    frame.seed = mSeed;
    mLast = std::move(frame);
    // One violation for each fault, not one for every frame it spoils.
    const std::string refused = cutRefusal(mLast);
    // Faults are compared by message, so the same kind of fault with different region numbers
    // counts as a new one.
    if (!refused.empty() && refused != before)
    {
        mContext.violation(refused);
    }
}

// mScale turns a 16-bit scene value into codes: gain × light × exposure in ms / 65535, so gain 1,
// light 2 and 10000 µs give 20 codes for a white pixel of 65535.
tcFrameRenderer::tcFrameRenderer(const tsFrame& aFrame)
    : mFrame(aFrame),
      mScale(static_cast<float>(aFrame.sensor.gainFactor * aFrame.light *
                                static_cast<double>(aFrame.sensor.exposureUs) / 1000.0 / 65535.0))
{
    const std::uint32_t width = aFrame.cut.width;
    const std::uint32_t offset = aFrame.cut.horizontalOffset;
    const auto dark = static_cast<std::uint32_t>(tsSensorArray::kDarkColumns);
    const auto line = static_cast<std::uint32_t>(tsSensorArray::kLineColumns);
    // With an offset below kDarkColumns, the first kDarkColumns − offset outputs are dark columns,
    // otherwise none; the count is clamped to width.
    mDataBegin = std::min(offset < dark ? dark - offset : 0U, width);
    // Data stops at the line's end or at width, and never before mDataBegin, so the data span is
    // never negative.
    mDataEnd = std::max(std::min(offset < line ? line - offset : 0U, width), mDataBegin);
    mFirstColumn = static_cast<int>(offset + mDataBegin) - tsSensorArray::kDarkColumns;
    // Scene column terms are fetched once for the data span; mScene and mSum are sized to match,
    // so every row reuses them.
    mColumnTerms = aFrame.scene->columnTerms(mFirstColumn, static_cast<int>(mDataEnd - mDataBegin));
    mScene.resize(mColumnTerms.size());
    mSum.resize(mColumnTerms.size());
    mLaneInvert.resize(width);
    mLaneKeep.resize(width);
    for (std::uint32_t j = 0; j < width; ++j)
    {
        // Output column j sits on lane (offset + j) mod kLanes, so the lanes repeat every kLanes
        // columns counted from the line's start.
        const std::uint32_t lane = 1U << ((offset + j) % kLanes);
        mLaneInvert[j] = (aFrame.cut.invertedLanes & lane) != 0 ? kAllBits : 0;
        mLaneKeep[j] = (aFrame.cut.unlockedLanes & lane) != 0 ? 0 : 0xFFFF;
    }
}

void tcFrameRenderer::addSensorRow(int aArrayRow)
{
    const std::size_t count = mSum.size();
    std::uint32_t* sum = mSum.data();
    if (aArrayRow < 0 || aArrayRow >= tsSensorArray::kRows)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            sum[i] += tsSensorArray::kBlackLevel;
        }
        return;
    }
    if (mFrame.sensor.pattern)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // Test pattern: the code is array column plus row, cut to the full-scale bits, with
            // neither black level nor scene.
            sum[i] += static_cast<std::uint32_t>(mFirstColumn + static_cast<int>(i) + aArrayRow) & kAllBits;
        }
        return;
    }
    mFrame.scene->row(aArrayRow, mFirstColumn, mColumnTerms, mScene.data());
    const std::uint16_t* scene = mScene.data();
    const auto black = static_cast<float>(tsSensorArray::kBlackLevel) + 0.5F;
    const auto fullScale = static_cast<float>(tsSensorArray::kFullScale);
    const float scale = mScale;
    if (mFrame.noise <= 0.0)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            // Without noise the code is black level plus the scaled scene, capped at full scale;
            // the 0.5 in black makes the truncating cast round to nearest.
            sum[i] += static_cast<std::uint32_t>(std::min(black + scale * static_cast<float>(scene[i]), fullScale));
        }
        return;
    }
    const auto sigma = static_cast<float>(mFrame.noise);
    // Seed, sequence and row are XORed in at different bit offsets, and the column is XORed in per
    // pixel, so the same seed, frame, row and column always give the same noise.
    const std::uint64_t rowKey = mFrame.seed ^ (mFrame.sequence << 40) ^ (static_cast<std::uint64_t>(aArrayRow) << 20);
    for (std::size_t i = 0; i < count; ++i)
    {
        const auto column = static_cast<std::uint64_t>(mFirstColumn) + i;
        const float noise = sigma * unitNoise(mix(rowKey ^ column));
        // Noise can push a code below zero, so it is clamped to 0..kFullScale before the unsigned
        // cast.
        const float value = std::clamp(black + scale * static_cast<float>(scene[i]) + noise, 0.0F, fullScale);
        sum[i] += static_cast<std::uint32_t>(value);
    }
}

void tcFrameRenderer::row(std::uint32_t aRow, std::uint16_t* apPixels)
{
    const tsSensorReadout& sensor = mFrame.sensor;
    const tsFrameCut& cut = mFrame.cut;
    const std::uint32_t combined = sensor.rowsCombined;
    // The line of the stream the row is taken from, counted from the window's first row.
    const std::int64_t line =
        std::int64_t{cut.verticalOffset} - tsSensorArray::kLeadingLines + cut.originY - sensor.firstImageRow() + aRow;
    // Output rows whose line is not an image row, the overhead lines, get a dark line.
    const bool rowLine = line >= 0 && line < std::int64_t{sensor.imageRows()};
    std::fill(mSum.begin(), mSum.end(), 0U);
    std::uint32_t rows = 1;
    if (rowLine)
    {
        rows = combined;
        const int first =
            static_cast<int>(sensor.firstRow) - tsSensorArray::kFirstImageRow + static_cast<int>(line * combined);
        for (std::uint32_t k = 0; k < combined; ++k)
        {
            addSensorRow(first + static_cast<int>(k));
        }
    }
    else
    {
        // An overhead line: dark all along.
        addSensorRow(-1);
    }
    // The line's dark columns, its array columns (the mean of the rows combined), nothing past its end; then the
    // lanes' faults, and the frame controller's bias subtraction.
    std::fill(apPixels, apPixels + mDataBegin, static_cast<std::uint16_t>(tsSensorArray::kBlackLevel));
    if (rows == 1)
    {
        // One row needs no division; each 32-bit sum narrows to 16 bits, which addSensorRow keeps
        // within full scale.
        std::copy(mSum.begin(), mSum.end(), apPixels + mDataBegin);
    }
    else
    {
        for (std::size_t i = 0; i < mSum.size(); ++i)
        {
            // Rounded mean: sums of 101 and 102 over 2 rows give (203 + 1) / 2 = 102.
            apPixels[mDataBegin + i] = static_cast<std::uint16_t>((mSum[i] + rows / 2) / rows);
        }
    }
    const std::uint32_t width = cut.width;
    std::fill(apPixels + mDataEnd, apPixels + width, static_cast<std::uint16_t>(0));
    const std::uint32_t bias = cut.biasOn ? cut.biasLevel : 0;
    for (std::uint32_t j = 0; j < width; ++j)
    {
        // Every column, dark ones included, gets its lane fault before the bias: first the
        // inverted bits, then the keep mask.
        const std::uint32_t value = (apPixels[j] ^ mLaneInvert[j]) & mLaneKeep[j];
        // Bias subtraction floors at 0, so a value of 40 with a bias of 64 gives 0.
        apPixels[j] = static_cast<std::uint16_t>(value > bias ? value - bias : 0);
    }
    // Bad pixels are replaced before the shift, so neighbours are taken at converter depth and the
    // shift then applies to the replacements too.
    replaceBadPixels(aRow, apPixels);
    const tsPixelCores& cores = mFrame.cores;
    const std::uint32_t amount = cores.shiftAmount;
    if (cores.shiftRight)
    {
        for (std::uint32_t j = 0; j < width; ++j)
        {
            apPixels[j] = static_cast<std::uint16_t>(apPixels[j] >> amount);
        }
    }
    else
    {
        for (std::uint32_t j = 0; j < width; ++j)
        {
            apPixels[j] = static_cast<std::uint16_t>(apPixels[j] << amount);
        }
    }
}

void tcFrameRenderer::replaceBadPixels(std::uint32_t aRow, std::uint16_t* apPixels) const
{
    const tsPixelCores& cores = mFrame.cores;
    if ((!cores.replaceBadPixels && !cores.showMap) || cores.badPixels.empty())
    {
        return;
    }
    // The core meets the map's pixels where its region says the frame lies in the array.
    const std::uint32_t arrayRow = cores.mapOriginY + aRow;
    // row << 16 is the smallest key of the row, so lower_bound finds its first entry; this relies
    // on the map being in ascending order.
    const auto first = std::lower_bound(cores.badPixels.begin(), cores.badPixels.end(), arrayRow << 16);
    const std::uint32_t width = mFrame.cut.width;
    // With colorNeighbours set, the neighbours are two columns away; otherwise they are the
    // adjacent columns.
    const int distance = cores.colorNeighbours ? 2 : 1;
    for (auto entry = first; entry != cores.badPixels.end() && (*entry >> 16) == arrayRow; ++entry)
    {
        // Map columns are in array coordinates; subtracting the region's x origin gives the output
        // column, and entries outside this output row are skipped.
        const std::int64_t column = std::int64_t{*entry & 0xFFFF} - cores.mapOriginX;
        if (column < 0 || column >= width)
        {
            continue;
        }
        const auto j = static_cast<std::uint32_t>(column);
        if (cores.showMap)
        {
            apPixels[j] = kAllBits;
            continue;
        }
        // The mean of the neighbours on both sides, or the one there is at an edge.
        const bool left = column >= distance;
        const bool right = column + distance < width;
        // Neighbours are read from apPixels as already processed, so a pixel replaced earlier in
        // the row feeds later replacements.
        const std::uint32_t sum = (left ? apPixels[j - distance] : 0U) + (right ? apPixels[j + distance] : 0U);
        const std::uint32_t count = (left ? 1U : 0U) + (right ? 1U : 0U);
        if (count != 0)
        {
            // Rounded mean of the neighbours: 100 and 103 give (203 + 1) / 2 = 102; with a width
            // of 1 there is no neighbour and the pixel stays.
            apPixels[j] = static_cast<std::uint16_t>((sum + count / 2) / count);
        }
    }
}

}  // namespace emu
