// emu::tcScene: the chart drawn a row at a time (gradient, then grid and bars over it), images by nearest neighbour.
#include "emulator/scene.h"

#include "emulator/sensor_readout.h"

#include <algorithm>
#include <utility>

namespace emu
{
namespace
{
constexpr int kColumns = tsSensorArray::kColumns;
constexpr int kRows = tsSensorArray::kRows;

}  // namespace

tcScene::tcScene(std::uint32_t aWidth, std::uint32_t aHeight, std::vector<std::uint16_t> aPixels)
    : mWidth(aWidth),
      mHeight(aHeight),
      mPixels(std::move(aPixels))
{
}

std::vector<std::uint32_t> tcScene::columnTerms(int aFirst, int aCount) const
{
    std::vector<std::uint32_t> terms(static_cast<std::size_t>(aCount));
    for (int i = 0; i < aCount; ++i)
    {
        const auto column = static_cast<std::uint32_t>(aFirst + i);
        // The chart's gradient across the columns; an image's column for each array column.
        terms[static_cast<std::size_t>(i)] =
            chart() ? 40000U * column / kColumns
                    : static_cast<std::uint32_t>(std::uint64_t{column} * mWidth / static_cast<std::uint64_t>(kColumns));
    }
    return terms;
}

void tcScene::row(int aRow, int aFirst, const std::vector<std::uint32_t>& aTerms, std::uint16_t* apValues) const
{
    const int count = static_cast<int>(aTerms.size());
    if (!chart())
    {
        const std::uint16_t* line = mPixels.data() + static_cast<std::size_t>(aRow) * mHeight / kRows * mWidth;
        for (int i = 0; i < count; ++i)
        {
            apValues[i] = line[aTerms[static_cast<std::size_t>(i)]];
        }
        return;
    }
    const int v = aRow % kBlock;
    if (v < kGridWidth)
    {
        std::fill(apValues, apValues + count, kWhite);
        return;
    }
    // The gradient everywhere first (a straight loop), then the grid lines and the bars over it, block by block.
    const auto rowTerm = static_cast<std::uint32_t>(2000 + 20000 * aRow / kRows);
    for (int i = 0; i < count; ++i)
    {
        apValues[i] = static_cast<std::uint16_t>(rowTerm + aTerms[static_cast<std::size_t>(i)]);
    }
    const bool columnBar = v >= kColumnBarRow && v < kColumnBarRow + kCellWidth;
    const bool rowBar = v >= kRowBarRow && v < kRowBarRow + kCellWidth;
    // Sets the columns [aFrom, aTo) of the array to aValue where they fall inside the row.
    const auto paint = [&](int aFrom, int aTo, std::uint16_t aValue)
    {
        const int from = std::max(aFrom - aFirst, 0);
        const int to = std::min(aTo - aFirst, count);
        if (from < to)
        {
            std::fill(apValues + from, apValues + to, aValue);
        }
    };
    for (int block = aFirst / kBlock * kBlock; block < aFirst + count; block += kBlock)
    {
        paint(block, block + kGridWidth, kWhite);
        if (columnBar || rowBar)
        {
            const int index = columnBar ? block / kBlock : aRow / kBlock;
            for (int cell = 0; cell < kCells; ++cell)
            {
                const bool one = ((index >> (kCells - 1 - cell)) & 1) != 0;
                const int left = block + kCellWidth * (cell + 1);
                paint(left, left + kCellWidth, one ? kWhite : 0);
            }
        }
    }
}

}  // namespace emu
