// tcEmulatedNode: what every emulated device node keeps: the call log, scripted failures and open descriptors.
#pragma once

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

// teCallT enumerates the node's calls and names at least Open, Close and OtherIoctl. The emulator derives from
// this and from its tool's system-call interface, and answers each call through admit() or admitOn() first.
template <typename teCallT>
class tcEmulatedNode
{
public:
    // The aOccurrence-th call of kind aCall (counted from 1) fails with aErrno.
    void failCall(teCallT aCall, int aOccurrence, int aErrno) { mFailures[{aCall, aOccurrence}] = aErrno; }

    const std::vector<teCallT>& callLog() const { return mCallLog; }
    int calls(teCallT aCall) const { return static_cast<int>(std::count(mCallLog.begin(), mCallLog.end(), aCall)); }
    std::size_t openDescriptors() const { return mOpen.size(); }

protected:
    // Only aNodePath can be opened, and only read-write.
    explicit tcEmulatedNode(std::string aNodePath)
        : mNodePath(std::move(aNodePath))
    {
    }

    // Logs the call; false with errno set when it is scripted to fail.
    bool admit(teCallT aCall)
    {
        mCallLog.push_back(aCall);
        const auto failure = mFailures.find({aCall, calls(aCall)});
        if (failure == mFailures.end())
        {
            return true;
        }
        errno = failure->second;
        return false;
    }

    // Same, and also false (EBADF) for a descriptor that is not open.
    bool admitOn(teCallT aCall, int aDescriptor)
    {
        if (!admit(aCall))
        {
            return false;
        }
        if (mOpen.count(aDescriptor) == 0)
        {
            errno = EBADF;
            return false;
        }
        return true;
    }

    // open(2) on the node: a new descriptor, numbered as the kernel would after the standard streams.
    int openNode(const char* apPath, int aFlags)
    {
        if (!admit(teCallT::Open))
        {
            return -1;
        }
        if (mNodePath != apPath)
        {
            errno = ENOENT;
            return -1;
        }
        if ((aFlags & O_ACCMODE) != O_RDWR)
        {
            errno = EACCES;
            return -1;
        }
        mOpen.insert(mNextDescriptor);
        return mNextDescriptor++;
    }

    // close(2) on the node.
    int closeNode(int aDescriptor)
    {
        // Like the kernel, a failing close still releases the descriptor.
        const bool wasOpen = mOpen.erase(aDescriptor) > 0;
        if (!admit(teCallT::Close))
        {
            return -1;
        }
        if (!wasOpen)
        {
            errno = EBADF;
            return -1;
        }
        return 0;
    }

    // An ioctl request the node does not know: logged, and refused as the kernel refuses it.
    int refuseIoctl()
    {
        admit(teCallT::OtherIoctl);
        errno = ENOTTY;
        return -1;
    }

private:
    std::string mNodePath;
    std::map<std::pair<teCallT, int>, int> mFailures;
    std::vector<teCallT> mCallLog;
    std::set<int> mOpen;
    int mNextDescriptor = 3;
};
