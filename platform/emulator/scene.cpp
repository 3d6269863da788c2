// emu::tcScene: the chart drawn a row at a time (gradient, then grid and bars over it), images by nearest neighbour.
#include "emulator/scene.h"

#include "emulator/sensor_readout.h"

#include <utility>

namespace emu
{
namespace
{
constexpr int kColumns = tsSensorArray::kColumns;
constexpr int kRows = tsSensorArray::kRows;

// The bar's value at block column u for a block index, or -1 outside the bar's cells.
int barValue(int aU, int aIndex)
{
    const int cell = (aU - tcScene::kCellWidth) / tcScene::kCellWidth;
    if (aU < tcScene::kCellWidth || cell >= tcScene::kCells)
    {
        return -1;
    }
    return ((aIndex >> (tcScene::kCells - 1 - cell)) & 1) != 0 ? tcScene::kWhite : 0;
}
}  // namespace

tcScene::tcScene(std::uint32_t aWidth, std::uint32_t aHeight, std::vector<std::uint16_t> aPixels)
    : mWidth(aWidth),
      mHeight(aHeight),
      mPixels(std::move(aPixels))
{
}

void tcScene::row(int aRow, const std::vector<int>& aColumns, std::uint16_t* apValues) const
{
    const std::size_t count = aColumns.size();
    if (!chart())
    {
        const std::size_t base = static_cast<std::size_t>(aRow) * mHeight / kRows * mWidth;
        for (std::size_t i = 0; i < count; ++i)
        {
            apValues[i] = mPixels[base + static_cast<std::size_t>(aColumns[i]) * mWidth / kColumns];
        }
        return;
    }
    const int v = aRow % kBlock;
    if (v < kGridWidth)
    {
        for (std::size_t i = 0; i < count; ++i)
        {
            apValues[i] = kWhite;
        }
        return;
    }
    const bool columnBar = v >= kColumnBarRow && v < kColumnBarRow + kCellWidth;
    const bool rowBar = v >= kRowBarRow && v < kRowBarRow + kCellWidth;
    const int rowTerm = 2000 + 20000 * aRow / kRows;
    // The gradient everywhere first (the common case, a straight loop), then the grid lines and bars over it.
    for (std::size_t i = 0; i < count; ++i)
    {
        apValues[i] = static_cast<std::uint16_t>(rowTerm + 40000 * aColumns[i] / kColumns);
    }
    for (std::size_t i = 0; i < count; ++i)
    {
        const int u = aColumns[i] % kBlock;
        if (u < kGridWidth)
        {
            apValues[i] = kWhite;
        }
        else if ((columnBar || rowBar) && u >= kCellWidth && u < kCellWidth * (kCells + 1))
        {
            apValues[i] = static_cast<std::uint16_t>(barValue(u, columnBar ? aColumns[i] / kBlock : aRow / kBlock));
        }
    }
}

}  // namespace emu
