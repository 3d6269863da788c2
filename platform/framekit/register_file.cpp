// The process's register file and its write notifications.
#include "framekit/register_file.h"

namespace RozEdarur
{

namespace
{
std::mutex instanceMutex;
tcRegisterFile* instance = nullptr;
}  // namespace

tcRegisterFile::tcRegisterFile(const tcWordMap* initialWords)
{
    if (initialWords != nullptr)
    {
        mWords = *initialWords;
    }
}

tcRegisterFile* tcRegisterFile::getInstance(const tcWordMap* initialWords, bool create)
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    // Lives until the process ends: observers and plug-ins may still hold it during static destruction.
    if (instance == nullptr && create)
    {
        instance = new tcRegisterFile(initialWords);
    }
    return instance;
}

bool tcRegisterFile::update_word(std::uint32_t address, std::uint32_t value)
{
    {
        std::lock_guard<std::mutex> guard(mWordsMutex);
        mWords[address] = value;
    }
    tsUpdate notification;
    notification.kind = eeRegisterWrite;
    notification.address = address;
    notification.value = value;
    return notifyObservers(notification);
}

std::uint32_t tcRegisterFile::read_word(std::uint32_t address) const
{
    std::lock_guard<std::mutex> guard(mWordsMutex);
    auto found = mWords.find(address);
    return found == mWords.end() ? 0 : found->second;
}

tcRegisterFile::tcWordMap tcRegisterFile::words() const
{
    std::lock_guard<std::mutex> guard(mWordsMutex);
    return mWords;
}

}  // namespace RozEdarur
