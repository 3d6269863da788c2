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
    void setMode(int mode) { m_mode = mode; }
    int getMode() const { return m_mode; }
    // Frame buffers the stream cycles through.
    int getBufferCount() const { return m_bufferCount; }
    void setBufferCount(int count) { m_bufferCount = count; }
    void setBytesPerPixel(int bytes) { m_bytesPerPixel = bytes; }
    int getBytesPerPixel() const { return m_bytesPerPixel; }

private:
    std::atomic<int> m_mode{0};
    std::atomic<int> m_bufferCount{4};
    std::atomic<int> m_bytesPerPixel{2};
};

// Source of frame time stamps; the default counts microseconds of the monotonic clock.
class tcTimestamp
{
public:
    virtual ~tcTimestamp() = default;
    virtual std::int64_t nowMicroS() const;
};

}  // namespace RozEdarur
