// tcStreamer: the board's image stream settings (mode, buffer count, bytes per pixel), and tcTimestamp.
#pragma once

#include <atomic>
#include <cstdint>

namespace RozEdarur
{

class tcStreamer
{
public:
    virtual ~tcStreamer() = default;

    // 0 idle, 1 continuous, 2 triggered frames.
    void setMode(int aMode) { mMode = aMode; }
    int getMode() const { return mMode; }
    // Frame buffers the stream cycles through.
    int getBufferCount() const { return mBufferCount; }
    void setBufferCount(int aCount) { mBufferCount = aCount; }
    void setBytesPerPixel(int aBytes) { mBytesPerPixel = aBytes; }
    int getBytesPerPixel() const { return mBytesPerPixel; }

private:
    std::atomic<int> mMode{0};
    std::atomic<int> mBufferCount{4};
    std::atomic<int> mBytesPerPixel{2};
};

// Source of frame time stamps; the default counts microseconds of the monotonic clock.
class tcTimestamp
{
public:
    virtual ~tcTimestamp() = default;
    virtual std::int64_t nowMicroS() const;
};

}  // namespace RozEdarur
