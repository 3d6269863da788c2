// tcRegisterFile: the process's one file of 32-bit words through which the camera is configured from outside.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

#include "framekit/observer.h"

namespace RozEdarur
{

class tcRegisterFile : public tcObservable
{
public:
    using tcWordMap = std::map<std::uint32_t, std::uint32_t>;

    // The process's register file. The first call with create true makes it, seeded with the words of
    // initialWords when that is not null; later calls ignore initialWords. Without create, null until made.
    static tcRegisterFile* getInstance(const tcWordMap* aInitialWords, bool aCreate);

    // Stores the word, then notifies every observer with a register-write tsUpdate; answers whether one
    // of them marked it handled. The word is stored before the observers run, so they read the new value.
    bool update_word(std::uint32_t aAddress, std::uint32_t aValue);
    // The word last written at the address, 0 for one never written.
    std::uint32_t read_word(std::uint32_t aAddress) const;
    tcWordMap words() const;

private:
    explicit tcRegisterFile(const tcWordMap* aInitialWords);

    mutable std::mutex mWordsMutex;
    tcWordMap mWords;
};

}  // namespace RozEdarur
