// camsim::writeFrameFile: one encoder per format behind a row sink, rows reduced on the way for a preview.
#include "camsim/frame_files.h"

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include <fitsio.h>
#include <png.h>
#include <tiffio.h>

namespace camsim
{

namespace
{

using tcRowSource = std::function<void(std::uint32_t, std::uint16_t*)>;

// Gives the suffix from the last dot, dot included, or empty when there is no dot or the last dot
// sits in a directory name. For example, "out/a.b/frame" has its dot at 5, before the slash at 7,
// so it gives "", while "frame.fits" gives ".fits".
std::string extension(const std::string& aPath)
{
    const std::size_t dot = aPath.rfind('.');
    const std::size_t slash = aPath.rfind('/');
    return dot == std::string::npos || (slash != std::string::npos && dot < slash) ? std::string() : aPath.substr(dot);
}

// Every writer reports through this, so each message names the file and the cause; it never
// returns.
[[noreturn]] void fail(const std::string& aPath, const std::string& aWhy)
{
    throw std::runtime_error("cannot write " + aPath + ": " + aWhy);
}

// Rows of the written image, each the mean of aScale rows and columns of the frame's.
class tcScaledRows
{
public:
    // The written size truncates, so frame rows and columns past the last whole block are dropped:
    // a 1001 x 750 frame at scale 4 gives 250 x 187. mFrameRow holds one full frame row and mSums
    // holds one total per written column. aRow is kept as a reference, so the source must outlive
    // this object.
    tcScaledRows(std::uint32_t aWidth, std::uint32_t aHeight, const tcRowSource& aRow, std::uint32_t aScale)
        : mWidth(aWidth / aScale),
          mHeight(aHeight / aScale),
          mScale(aScale),
          mRow(aRow),
          mFrameRow(aWidth),
          mSums(mWidth)
    {
    }
    std::uint32_t width() const { return mWidth; }
    std::uint32_t height() const { return mHeight; }
    void row(std::uint32_t aRow, std::uint16_t* apPixels)
    {
        // At scale 1 the caller's buffer goes straight to the source, so it must hold width()
        // pixels, which is then also the frame's width.
        if (mScale == 1)
        {
            mRow(aRow, apPixels);
            return;
        }
        // The sums gather over mScale frame rows, so they start from zero for each written row.
        std::fill(mSums.begin(), mSums.end(), 0U);
        for (std::uint32_t k = 0; k < mScale; ++k)
        {
            // Written row aRow draws on frame rows aRow * mScale up to aRow * mScale + mScale - 1,
            // fetched one at a time into the same buffer.
            mRow(aRow * mScale + k, mFrameRow.data());
            // Stopping at mWidth * mScale skips the frame's leftover columns: a width of 1001 at
            // scale 4 reads columns 0 to 999.
            for (std::uint32_t j = 0; j < mWidth * mScale; ++j)
            {
                mSums[j / mScale] += mFrameRow[j];
            }
        }
        // Adding half the block rounds the mean to nearest: at scale 2, a block summing 5 gives (5
        // + 2) / 4 = 1 and one summing 6 gives 2.
        const std::uint32_t block = mScale * mScale;
        for (std::uint32_t j = 0; j < mWidth; ++j)
        {
            apPixels[j] = static_cast<std::uint16_t>((mSums[j] + block / 2) / block);
        }
    }

private:
    std::uint32_t mWidth;
    std::uint32_t mHeight;
    std::uint32_t mScale;
    const tcRowSource& mRow;
    std::vector<std::uint16_t> mFrameRow;
    // The totals are 64-bit because a block of mScale * mScale pixels, each up to 65535, can pass
    // 32 bits at large scales.
    std::vector<std::uint64_t> mSums;
};

// libpng reports errors by longjmp: nothing with a destructor lives in this frame after setjmp.
bool pngRows(std::FILE* apFile, tcScaledRows& arRows, png_byte aDepth, std::uint16_t* apPixels, std::string& arError)
{
    // The error handler stores libpng's message in arError, reached through the error pointer, and
    // jumps back to the setjmp below.
    png_structp png = png_create_write_struct(
        PNG_LIBPNG_VER_STRING, &arError,
        [](png_structp aPng, png_const_charp aMessage)
        {
            *static_cast<std::string*>(png_get_error_ptr(aPng)) = aMessage;
            png_longjmp(aPng, 1);
        },
        nullptr);
    // A failed write struct and a failed info struct are both reported as out of memory.
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        arError = "out of memory";
        return false;
    }
    // A nonzero return means the error handler jumped here with arError already set. Both structs
    // are freed, and the caller still closes the file.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    // libpng writes to the caller's open file and does not close it.
    png_init_io(png, apFile);
    // Fast compression: the frames are large and the writer is on the script's path.
    png_set_compression_level(png, 1);
    // The header always declares 16-bit samples; the frame's real depth goes only into sBIT below.
    png_set_IHDR(png, info, arRows.width(), arRows.height(), 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_color_8 significant{};
    significant.gray = aDepth;
    png_set_sBIT(png, info, &significant);
    png_write_info(png, info);
    // PNG stores 16-bit samples most significant byte first, scaled to the full 16 bits.
    png_set_swap(png);
    // Shifts each sample up by 16 minus the depth: at depth 12, the value 0x0ABC is stored as
    // 0xABC0.
    png_set_shift(png, &significant);
    // Each row is fetched into apPixels, which must hold width() values, and written at once, so
    // only one row is held at a time.
    for (std::uint32_t row = 0; row < arRows.height(); ++row)
    {
        arRows.row(row, apPixels);
        png_write_row(png, reinterpret_cast<png_const_bytep>(apPixels));
    }
    // Finishes the stream after the last row; an error here also lands at the setjmp.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePng(const std::string& aPath, tcScaledRows& arRows, std::uint32_t aDepth)
{
    std::FILE* file = std::fopen(aPath.c_str(), "wb");
    if (file == nullptr)
    {
        fail(aPath, std::strerror(errno));
    }
    // The row buffer lives here rather than in pngRows so that libpng's longjmp skips no
    // destructor.
    std::vector<std::uint16_t> pixels(arRows.width());
    std::string error;
    const bool written = pngRows(file, arRows, static_cast<png_byte>(aDepth), pixels.data(), error);
    // The file is closed whether or not the rows were written.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        // A libpng failure gives its own message; otherwise the failure was the close, and errno
        // comes from fclose.
        fail(aPath, written ? std::strerror(errno) : error);
    }
}

void writeTiff(const std::string& aPath, tcScaledRows& arRows)
{
    // Mode "w" creates the file or truncates one that is already there.
    TIFF* tiff = TIFFOpen(aPath.c_str(), "w");
    if (tiff == nullptr)
    {
        fail(aPath, "libtiff could not create it");
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, arRows.width());
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, arRows.height());
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A request of 0 lets libtiff choose how many rows go into a strip.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
    std::vector<std::uint16_t> pixels(arRows.width());
    bool written = true;
    // Rows go in order from 0, and writing stops at the first scanline that fails.
    for (std::uint32_t row = 0; row < arRows.height() && written; ++row)
    {
        arRows.row(row, pixels.data());
        written = TIFFWriteScanline(tiff, pixels.data(), row, 0) == 1;
    }
    // TIFFClose writes the directory; a full disk shows in the flush before it.
    written = TIFFFlush(tiff) == 1 && written;
    // The file is closed whether or not the writes succeeded.
    TIFFClose(tiff);
    if (!written)
    {
        fail(aPath, "libtiff could not write it");
    }
}

void writeFits(const std::string& aPath, tcScaledRows& arRows, const std::vector<tsFrameKeyword>& aKeywords)
{
    // CFITSIO calls do nothing while status is nonzero, so after the first failure the rest fall
    // through to the report below.
    int status = 0;
    fitsfile* fits = nullptr;
    // "!" overwrites a file that is there, as the other formats do.
    fits_create_file(&fits, ("!" + aPath).c_str(), &status);
    // The first axis is the row length and the second is the number of rows.
    long axes[2] = {static_cast<long>(arRows.width()), static_cast<long>(arRows.height())};
    // CFITSIO stores USHORT_IMG as signed 16-bit data with a BZERO offset, so readers get the
    // unsigned values back.
    fits_create_img(fits, USHORT_IMG, 2, axes, &status);
    for (const tsFrameKeyword& keyword : aKeywords)
    {
        // A keyword with empty text is written as an integer from value; otherwise it is written
        // as a string.
        if (keyword.text.empty())
        {
            fits_update_key_lng(fits, keyword.name.c_str(), static_cast<LONGLONG>(keyword.value), nullptr, &status);
        }
        else
        {
            fits_update_key_str(fits, keyword.name.c_str(), keyword.text.c_str(), nullptr, &status);
        }
    }
    std::vector<std::uint16_t> pixels(arRows.width());
    for (std::uint32_t row = 0; row < arRows.height() && status == 0; ++row)
    {
        arRows.row(row, pixels.data());
        // FITS pixel coordinates start at 1, so image row 0 begins at column 1, row 1.
        long first[2] = {1, static_cast<long>(row) + 1};
        fits_write_pix(fits, TUSHORT, first, static_cast<LONGLONG>(pixels.size()), pixels.data(), &status);
    }
    int closing = 0;
    // When an error is already recorded, the close reports into a separate variable, so the first
    // error is the one shown.
    fits_close_file(fits, status == 0 ? &status : &closing);
    if (status != 0)
    {
        char text[FLEN_STATUS] = {};
        fits_get_errstatus(status, text);
        fail(aPath, text);
    }
}

void writeRaw(const std::string& aPath, tcScaledRows& arRows)
{
    std::FILE* file = std::fopen(aPath.c_str(), "wb");
    if (file == nullptr)
    {
        fail(aPath, std::strerror(errno));
    }
    std::vector<std::uint16_t> pixels(arRows.width());
    // Two bytes per pixel.
    std::vector<unsigned char> bytes(2 * pixels.size());
    bool written = true;
    for (std::uint32_t row = 0; row < arRows.height() && written; ++row)
    {
        arRows.row(row, pixels.data());
        for (std::size_t j = 0; j < pixels.size(); ++j)
        {
            // The low byte comes first whatever the host's byte order: 0x1234 is written as 0x34
            // then 0x12.
            bytes[2 * j] = static_cast<unsigned char>(pixels[j] & 0xFF);
            bytes[2 * j + 1] = static_cast<unsigned char>(pixels[j] >> 8);
        }
        written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    }
    // errno is saved before fclose can change it, so a failed fwrite reports its own cause.
    const int error = errno;
    if (std::fclose(file) != 0 || !written)
    {
        // A failed write reports the saved errno; otherwise the failure was the close, and errno
        // is fclose's.
        fail(aPath, std::strerror(written ? errno : error));
    }
}

}  // namespace

void writeFrameFile(const std::string& aPath, const tsFrameImage& aImage, const tcRowSource& aRow, std::uint32_t aScale)
{
    // The suffix is compared exactly, so ".PNG" and ".tiff" are refused.
    const std::string type = extension(aPath);
    if (type != ".png" && type != ".tif" && type != ".fits" && type != ".raw")
    {
        fail(aPath, "the name ends in none of .png, .tif, .fits and .raw");
    }
    // This is checked before any file is opened, so a refusal leaves nothing on disk. A 3 x 1000
    // frame at scale 4 has width 3 / 4 = 0 and is refused, as is scale 0, which would divide by
    // zero.
    if (aScale == 0 || aImage.width / aScale == 0 || aImage.height / aScale == 0)
    {
        fail(aPath, "a " + std::to_string(aImage.width) + " x " + std::to_string(aImage.height) +
                        " frame has no pixels at scale " + std::to_string(aScale));
    }
    tcScaledRows rows(aImage.width, aImage.height, aRow, aScale);
    if (type == ".png")
    {
        // The depth is held to 1..16, the range sBIT takes for 16-bit gray: 0 becomes 1 and 20
        // becomes 16.
        writePng(aPath, rows, std::clamp<std::uint32_t>(aImage.depthBits, 1, 16));
    }
    else if (type == ".tif")
    {
        writeTiff(aPath, rows);
    }
    else if (type == ".fits")
    {
        writeFits(aPath, rows, aImage.keywords);
    }
    else
    {
        writeRaw(aPath, rows);
    }
}

std::shared_ptr<const emu::tcScene> readScene(const std::string& aPath)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // Reads only the header; on failure the text is in image.message.
    if (png_image_begin_read_from_file(&image, aPath.c_str()) == 0)
    {
        throw std::runtime_error("cannot read " + aPath + ": " + image.message);
    }
    // 16-bit linear gray: a 16-bit file's samples as they are.
    image.format = PNG_FORMAT_LINEAR_Y;
    // PNG_IMAGE_SIZE gives the byte count for the chosen format with packed rows; halving it gives
    // the sample count.
    std::vector<std::uint16_t> pixels(PNG_IMAGE_SIZE(image) / sizeof(std::uint16_t));
    // A stride of 0 means rows packed at the image's width; no background or colour map is given.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0)
    {
        // The message is copied out of the image before the image is freed.
        const std::string message = image.message;
        png_image_free(&image);
        throw std::runtime_error("cannot read " + aPath + ": " + message);
    }
    // The scene takes the pixel vector by move.
    return std::make_shared<const emu::tcScene>(image.width, image.height, std::move(pixels));
}

}  // namespace camsim
