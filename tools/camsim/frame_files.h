// camsim::writeFrameFile and readScene: frames into image files (PNG, TIFF, FITS, raw) and scenes out of PNG files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "emulator/scene.h"

namespace camsim
{

// A frame's header keyword (FITS): an integer or, where text is not empty, a text.
struct tsFrameKeyword
{
    std::string name;
    long long value;
    std::string text;
};

// A frame's size, its pixels' significant bits, and its header keywords (FITS).
struct tsFrameImage
{
    std::uint32_t width;
    std::uint32_t height;
    std::uint32_t depthBits;
    std::vector<tsFrameKeyword> keywords;
};

// Writes the image, asking aRow for each row in turn (never holding the frame), aScale times smaller (the mean of
// each aScale x aScale block; 1 writes every pixel). The format follows the extension: .tif 16-bit grayscale,
// .fits 16-bit with the keywords in its header, .raw 16-bit little-endian rows, all with the pixels' values;
// .png 16-bit grayscale as PNG keeps fewer significant bits: each value shifted up to fill 16 bits, and the depth
// in its sBIT chunk, from which a reader shifts it back.
// Throws std::runtime_error naming the file for an unknown extension or a failed write.
void writeFrameFile(const std::string& aPath, const tsFrameImage& aImage,
                    const std::function<void(std::uint32_t aRow, std::uint16_t* apPixels)>& aRow, std::uint32_t aScale);

// A scene from a grayscale (or colour, taken as its luminance) PNG file, at 16 bits; throws std::runtime_error.
std::shared_ptr<const emu::tcScene> readScene(const std::string& aPath);

}  // namespace camsim
