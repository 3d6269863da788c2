// The emulated board's frame commands: grab into files, the last frame's state, the scene and its light.
#include "camsim/emulated_hardware.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "camsim/script_arguments.h"

namespace camsim
{

namespace
{
// How long a grab waits for a frame: a minute of virtual time, beyond any frame interval the board sets.
constexpr std::int64_t kFrameWaitUs = 60000000;

// Reads the next word with name() and parses it whole with strtod, so "1.5x", "inf", "nan" and
// "-2" are all refused with the kind of number named in the message.
double positive(std::istream& aArguments, const char* aWhat)
{
    const std::string token = name(aArguments, aWhat);
    char* end = nullptr;
    const double value = std::strtod(token.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value) || value < 0.0)
    {
        throw std::runtime_error(std::string("not a ") + aWhat + " (a finite number, 0 or more): " + token);
    }
    return value;
}

// A field's FITS header keyword: its name in capitals, the readout's start and end named so (END closes a header).
std::string fitsKeyword(std::string aName)
{
    std::transform(aName.begin(), aName.end(), aName.begin(),
                   [](char aCharacter) { return static_cast<char>(std::toupper(aCharacter)); });
    // Only the exact words START and END are renamed, so "start" becomes READSTRT, "end" becomes
    // READEND and "seq" becomes SEQ.
    return aName == "START" ? "READSTRT" : aName == "END" ? "READEND" : aName;
}

// FILE for one frame; FILE with -1, -2, ... before its extension for several.
std::string numbered(const std::string& aPath, int aIndex, int aCount)
{
    if (aCount == 1)
    {
        return aPath;
    }
    // A dot counts as the extension only when it comes after the last slash: "out/a.fits" with
    // index 2 gives "out/a-2.fits", while "run.d/frame" gives "run.d/frame-2".
    const std::size_t dot = aPath.rfind('.');
    const std::size_t slash = aPath.rfind('/');
    const std::size_t at = dot == std::string::npos || (slash != std::string::npos && dot < slash) ? aPath.size() : dot;
    return aPath.substr(0, at) + "-" + std::to_string(aIndex) + aPath.substr(at);
}
}  // namespace

std::vector<tsFrameKeyword> tcEmulatedHardware::frameFields(const emu::tsFrame& aFrame)
{
    const auto value = [](const char* aName, long long aValue) { return tsFrameKeyword{aName, aValue, {}}; };
    // The order of checks decides the label: a sensor pattern wins over the scene, and the scene
    // is asked whether it is the chart only when no pattern is on.
    const std::string source = aFrame.sensor.pattern ? "pattern" : aFrame.scene->chart() ? "chart" : "scene";
    // This order is the order of the FITS keywords a grab writes and of the name/value pairs the
    // frame command answers.
    return {value("seq", static_cast<long long>(aFrame.sequence)),
            value("start", aFrame.startUs),
            value("end", aFrame.endUs),
            value("y", aFrame.cut.originY),
            value("x", aFrame.cut.originX),
            value("width", aFrame.cut.width),
            value("height", aFrame.cut.height),
            value("binning", aFrame.sensor.rowsCombined),
            value("exposure", aFrame.sensor.exposureUs),
            value("gain", aFrame.sensor.gainCode),
            value("bias", aFrame.cut.biasLevel),
            value("biason", aFrame.cut.biasOn ? 1 : 0),
            {"source", 0, source},
            value("depth", aFrame.cores.depthBits()),
            value("mode", aFrame.stream.mode),
            value("buffers", aFrame.stream.bufferCount),
            value("bytes", aFrame.stream.bytesPerPixel)};
}

emu::tsFrame tcEmulatedHardware::nextFrame()
{
    emu::tsFrame frame;
    // awaitFrame runs virtual time for up to kFrameWaitUs; false means no frame came in that span.
    if (!mBoard.awaitFrame(kFrameWaitUs, frame))
    {
        throw std::runtime_error("no frame started within " + std::to_string(kFrameWaitUs) + " us of virtual time");
    }
    return frame;
}

tsResult tcEmulatedHardware::grab(std::istream& aArguments)
{
    const std::string path = name(aArguments, "file");
    int count = 1;
    std::uint32_t scale = 1;
    std::string word;
    if (aArguments >> word && word != "scale")
    {
        std::istringstream number(word);
        count = integer(number, "count");
        word.clear();
        aArguments >> word;
    }
    if (word == "scale")
    {
        scale = camsim::word(aArguments, "scale");
    }
    else if (!word.empty())
    {
        throw std::runtime_error("extra argument: " + word);
    }
    // A count or scale of 0 is refused before any frame is awaited.
    if (count < 1 || scale < 1)
    {
        throw std::runtime_error("grab takes 1 or more frames at scale 1 or more");
    }
    tcValues written;
    // Each pass waits for a new frame, so COUNT frames are consecutive frames read out after the
    // call. A wait that times out throws after the earlier files are already written.
    for (int index = 1; index <= count; ++index)
    {
        const emu::tsFrame frame = nextFrame();
        emu::tcFrameRenderer renderer(frame);
        tsFrameImage image{renderer.width(), renderer.height(), frame.cores.depthBits(), frameFields(frame)};
        for (tsFrameKeyword& keyword : image.keywords)
        {
            keyword.name = fitsKeyword(keyword.name);
        }
        const std::string file = numbered(path, index, count);
        writeFrameFile(
            file, image, [&renderer](std::uint32_t aRow, std::uint16_t* apPixels) { renderer.row(aRow, apPixels); },
            scale);
        // The answer alternates file name and frame sequence, one pair per frame.
        written.emplace_back(file);
        written.emplace_back(static_cast<long long>(frame.sequence));
    }
    return resultOf(std::move(written));
}

tsResult tcEmulatedHardware::frame(std::istream& /*arguments*/)
{
    emu::tsFrame frame;
    // Only the copy of the last frame is taken under the lock; rendering and the statistics below
    // run on that copy without it.
    mBoard.locked([&] { frame = mBoard.frames().last(); });
    // Sequence 0 marks the empty frame that frames().last() holds before the sensor has started
    // one.
    if (frame.sequence == 0)
    {
        throw std::runtime_error("no frame yet: the sensor has started none");
    }
    tcValues values;
    for (const tsFrameKeyword& field : frameFields(frame))
    {
        values.emplace_back(field.name);
        // The field's value is answered unless it carries text; of these fields only source does.
        if (field.text.empty())
        {
            values.emplace_back(field.value);
        }
        else
        {
            values.emplace_back(field.text);
        }
    }
    emu::tcFrameRenderer renderer(frame);
    std::vector<std::uint16_t> pixels(renderer.width());
    // The extremes start at the opposite ends of the 16-bit range, so the first row sets both.
    std::uint16_t least = 0xFFFF;
    std::uint16_t most = 0;
    double sum = 0.0;
    for (std::uint32_t row = 0; row < renderer.height(); ++row)
    {
        renderer.row(row, pixels.data());
        const auto bounds = std::minmax_element(pixels.begin(), pixels.end());
        least = std::min(least, *bounds.first);
        most = std::max(most, *bounds.second);
        // Each row is summed in 64 bits and then added to the double total, which keeps large
        // frames from overflowing a 16- or 32-bit sum.
        std::uint64_t rowSum = 0;
        for (const std::uint16_t pixel : pixels)
        {
            rowSum += pixel;
        }
        sum += static_cast<double>(rowSum);
    }
    // The mean is sum / (width × height); a frame with no pixels answers a mean of 0.
    const double pixelCount = static_cast<double>(renderer.width()) * renderer.height();
    values.insert(values.end(), {std::string("min"), static_cast<long long>(least), std::string("mean"),
                                 static_cast<float>(pixelCount > 0 ? sum / pixelCount : 0.0), std::string("max"),
                                 static_cast<long long>(most)});
    return resultOf(std::move(values));
}

tsResult tcEmulatedHardware::scene(std::istream& aArguments)
{
    const std::string file = name(aArguments, "file or chart");
    std::shared_ptr<const emu::tcScene> scene =
        file == "chart" ? std::make_shared<const emu::tcScene>() : readScene(file);
    mBoard.locked([&] { mBoard.frames().setScene(std::move(scene)); });
    return resultOf({file});
}

tsResult tcEmulatedHardware::light(std::istream& aArguments)
{
    // Takes LEVEL [NOISE [SEED]]. Noise and seed default to 0, and a seed is read only after a
    // noise value.
    const double level = positive(aArguments, "light level");
    double noise = 0.0;
    std::uint64_t seed = 0;
    std::string token;
    if (aArguments >> token)
    {
        std::istringstream noiseWord(token);
        noise = positive(noiseWord, "noise");
        if (aArguments >> token)
        {
            std::istringstream seedWord(token);
            seed = static_cast<std::uint64_t>(number(seedWord, "seed"));
        }
    }
    mBoard.locked([&] { mBoard.frames().setLight(level, noise, seed); });
    return resultOf({static_cast<float>(level), static_cast<float>(noise), static_cast<long long>(seed)});
}

void tcEmulatedHardware::connectStream(RozEdarur::tcStreamer* apStreamer)
{
    mBoard.locked(
        [&]
        {
            // Null detaches the stream, so later frames no longer read stream settings from it.
            if (apStreamer == nullptr)
            {
                mBoard.frames().setStreamSource(nullptr);
                return;
            }
            // The pointer is kept in the callback, and mode, buffer count and bytes per pixel are
            // read from the streamer each time the frames ask. The streamer must therefore stay
            // valid until a later call passes null.
            mBoard.frames().setStreamSource(
                [apStreamer]
                {
                    return emu::tsStreamSettings{apStreamer->getMode(), apStreamer->getBufferCount(),
                                                 apStreamer->getBytesPerPixel()};
                });
        });
}

}  // namespace camsim
