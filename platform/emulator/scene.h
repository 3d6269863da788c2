// emu::tcScene: what the sensor looks at: the built-in test chart or an image of the user's, and the light on it.
#pragma once

#include <cstdint>
#include <vector>

namespace emu
{

// Scene values are 16-bit (0 black, 65535 white) over the full array of 13280 x 9184 pixels.
// The chart, at array column c and row r: a gradient 2000 + 40000 c / 13280 + 20000 r / 9184 (brighter to the
// right and down, so a flipped or misplaced region shows); white grid lines 8 pixels wide at every 512th column and
// row; and in each 512 x 512 block two bars of five 64-pixel cells, white for 1 and black for 0, at block rows 64
// to 127 (the block's column index c / 512, most significant bit first) and 192 to 255 (its row index r / 512),
// from block column 64.
// An image of the user's is stretched over the array by nearest neighbour: array pixel (c, r) shows image pixel
// (c * width / 13280, r * height / 9184).
class tcScene
{
public:
    static constexpr std::uint16_t kWhite = 65535;
    static constexpr int kBlock = 512;
    static constexpr int kGridWidth = 8;
    static constexpr int kCellWidth = 64;
    static constexpr int kCells = 5;
    static constexpr int kColumnBarRow = 64;
    static constexpr int kRowBarRow = 192;

    // The chart.
    tcScene() = default;
    // An image, row by row; aPixels holds aWidth x aHeight values.
    tcScene(std::uint32_t aWidth, std::uint32_t aHeight, std::vector<std::uint16_t> aPixels);

    bool chart() const { return mPixels.empty(); }
    // What each of the array columns aFirst to aFirst + aCount - 1 contributes to every row, worked out once for
    // the rows that follow.
    std::vector<std::uint32_t> columnTerms(int aFirst, int aCount) const;
    // Values of array row aRow at those columns into apValues.
    void row(int aRow, int aFirst, const std::vector<std::uint32_t>& aTerms, std::uint16_t* apValues) const;

private:
    std::uint32_t mWidth = 0;
    std::uint32_t mHeight = 0;
    std::vector<std::uint16_t> mPixels;
};

}  // namespace emu
