// emu::tcAttributeNode: a read-only sysfs attribute, a short text such as a UIO device's name.
#pragma once

#include "emulator/device_node.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace emu
{

// Opens read-only only; each open reads the text from its start, then end of file.
class tcAttributeNode : public tcDeviceNode
{
public:
    explicit tcAttributeNode(std::string aText)
        : mText(std::move(aText))
    {
    }
    int accessMode() const override { return O_RDONLY; }
    std::unique_ptr<tcOpenFile> open(int /*aFlags*/) override { return std::make_unique<tcFile>(mText); }

private:
    class tcFile : public tcOpenFile
    {
    public:
        explicit tcFile(const std::string& aText)
            : mText(aText)
        {
        }
        ssize_t read(void* apBuffer, std::size_t aLength) override
        {
            const std::size_t count = std::min(aLength, mText.size() - mOffset);
            std::memcpy(apBuffer, mText.data() + mOffset, count);
            mOffset += count;
            return static_cast<ssize_t>(count);
        }

    private:
        std::string mText;  // a copy: the file outlives a node made for one open (tcIomemNode)
        std::size_t mOffset = 0;
    };

    std::string mText;
};

}  // namespace emu
