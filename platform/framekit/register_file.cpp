// The process's register file and its write notifications.
#include "framekit/register_file.h"

namespace RozEdarur
{

namespace
{
// Guards the check and creation of the shared instance, so two first calls with create true still
// make only one register file.
std::mutex instanceMutex;
tcRegisterFile* instance = nullptr;
}  // namespace

tcRegisterFile::tcRegisterFile(const tcWordMap* aInitialWords)
{
    if (aInitialWords != nullptr)
    {
        mWords = *aInitialWords;
    }
}

tcRegisterFile* tcRegisterFile::getInstance(const tcWordMap* aInitialWords, bool aCreate)
{
    std::lock_guard<std::mutex> guard(instanceMutex);
    // Lives until the process ends: observers and plug-ins may still hold it during static destruction.
    if (instance == nullptr && aCreate)
    {
        instance = new tcRegisterFile(aInitialWords);
    }
    return instance;
}

bool tcRegisterFile::update_word(std::uint32_t aAddress, std::uint32_t aValue)
{
    {
        std::lock_guard<std::mutex> guard(mWordsMutex);
        // Inserts a new address or overwrites the old word; either way the word is stored before
        // any observer is told.
        mWords[aAddress] = aValue;
    }
    // The words lock has already been released here, so observers may call read_word or words on
    // this file without deadlocking on the non-recursive std::mutex.
    tsUpdate notification;
    notification.kind = eeRegisterWrite;
    notification.address = aAddress;
    notification.value = aValue;
    return notifyObservers(notification);
}

std::uint32_t tcRegisterFile::read_word(std::uint32_t aAddress) const
{
    std::lock_guard<std::mutex> guard(mWordsMutex);
    auto found = mWords.find(aAddress);
    // find rather than operator[], so reading an address never written answers 0 without adding it
    // to the map.
    return found == mWords.end() ? 0 : found->second;
}

tcRegisterFile::tcWordMap tcRegisterFile::words() const
{
    std::lock_guard<std::mutex> guard(mWordsMutex);
    // Returns a copy taken under the lock, so a caller walks a snapshot while other threads keep
    // writing.
    return mWords;
}

}  // namespace RozEdarur
