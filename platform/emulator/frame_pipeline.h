// emu::tcFramePipeline: each frame the sensor starts, as the FPGA's cores will make it, recorded with what they decoded.
#pragma once

#include "emulator/fpga_space.h"
#include "emulator/frame_controller_model.h"
#include "emulator/scene.h"
#include "emulator/sensor_readout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace emu
{

// The framework's stream object as the frame reaches it.
struct tsStreamSettings
{
    int mode = 0;
    int bufferCount = 0;
    int bytesPerPixel = 0;
};

// The pixel-shift core (0xFF217000, shift register 0x04: amount bits 3..0, bit 8 right) and the bad-pixel
// replacement (core 0xFF215000 control 0x00: bit 1 on, bit 2 colour, bit 3 map display; reader 0xFF216000: map
// address 0x00, count 0x04; region 0xFF219000: origin 0x00, y << 16 | x), as a frame found them.
struct tsPixelCores
{
    bool shiftRight = false;
    std::uint32_t shiftAmount = 0;
    bool replaceBadPixels = false;
    bool colorNeighbours = false;
    bool showMap = false;
    std::uint32_t mapOriginY = 0;
    std::uint32_t mapOriginX = 0;
    // Map entries, row << 16 | column in array coordinates.
    std::vector<std::uint32_t> badPixels;

    // Bits per output pixel: the converter's 11 shifted, at most 16.
    std::uint32_t depthBits() const;
};

struct tsFrame
{
    std::uint64_t sequence = 0;
    std::int64_t startUs = 0;
    std::int64_t endUs = 0;
    tsSensorReadout sensor;
    tsFrameCut cut;
    tsPixelCores cores;
    tsStreamSettings stream;
    // The scene and light the sensor saw.
    std::shared_ptr<const tcScene> scene;
    double light = 0.0;
    double noise = 0.0;
    std::uint64_t seed = 0;
};

// Nothing is rendered here: a frame start records the state that makes its pixels (tcFrameRenderer makes them).
// The frame controller takes a frame only while it is enabled. A frame started with its link down, with a region
// outside the image rows the sensor reads, or with a resolution that takes more than the sensor sends, is a
// violation (one for each such fault, not one for every frame it spoils).
class tcFramePipeline
{
public:
    // The default light: codes per millisecond of exposure at unity gain on a white scene pixel.
    static constexpr double kDefaultLight = 2.0;

    tcFramePipeline(tcBoardContext& aContext, tcFpgaSpace& aSpace, tcFrameControllerModel& aFrameController);

    // What reaches the framework's stream object; without a source the settings read 0.
    void setStreamSource(std::function<tsStreamSettings()> aSource) { mStreamSource = std::move(aSource); }
    void setScene(std::shared_ptr<const tcScene> aScene) { mScene = std::move(aScene); }
    // Light on the scene, and the noise's standard deviation in codes (0: none) with its seed.
    void setLight(double aLight, double aNoise, std::uint64_t aSeed);
    double light() const { return mLight; }

    void frameStarted(const tsSensorReadout& aReadout, std::int64_t aReadoutUs);

    std::uint64_t frames() const { return mLast.sequence; }
    // The last frame started (sequence 0 before any).
    const tsFrame& last() const { return mLast; }

private:
    tsPixelCores pixelCores();
    // Why the frame cannot be cut as its registers say, or "".
    static std::string cutRefusal(const tsFrame& aFrame);

    tcBoardContext& mContext;
    tcFpgaSpace& mSpace;
    tcFrameControllerModel& mFrameController;
    std::function<tsStreamSettings()> mStreamSource;
    std::shared_ptr<const tcScene> mScene = std::make_shared<const tcScene>();
    double mLight = kDefaultLight;
    double mNoise = 0.0;
    std::uint64_t mSeed = 0;
    tsFrame mLast;
};

// The pixels of a recorded frame, one output row at a time (docs/camsim.md, Frames).
class tcFrameRenderer
{
public:
    explicit tcFrameRenderer(const tsFrame& aFrame);

    std::uint32_t width() const { return mFrame.cut.width; }
    std::uint32_t height() const { return mFrame.cut.height; }
    // Output row aRow (0 to height - 1) into width() pixels.
    void row(std::uint32_t aRow, std::uint16_t* apPixels);

private:
    // Converted values of array row aArrayRow added into mSum.
    void addSensorRow(int aArrayRow);
    void replaceBadPixels(std::uint32_t aRow, std::uint16_t* apPixels) const;

    const tsFrame mFrame;
    // The output columns: [0, mDataBegin) the line's dark columns, [mDataBegin, mDataEnd) array columns from
    // mFirstColumn on, the rest past the line's end.
    std::uint32_t mDataBegin = 0;
    std::uint32_t mDataEnd = 0;
    int mFirstColumn = 0;
    std::vector<std::uint32_t> mColumnTerms;
    // Each output column's lane fault: the bits it flips and the bits it keeps.
    std::vector<std::uint16_t> mLaneInvert;
    std::vector<std::uint16_t> mLaneKeep;
    std::vector<std::uint16_t> mScene;
    // The data columns' codes summed over the sensor rows of one image row.
    std::vector<std::uint32_t> mSum;
    float mScale;
};

}  // namespace emu
