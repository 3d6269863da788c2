// tcObserver and tcObservable: notification of register-file changes (tsUpdate) to registered observers.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace RozEdarur
{

// A flag that observers set on their copy of a notification and the notifier reads back:
// copies share one value, because observers receive the notification by value.
class tcHandledFlag
{
public:
    tcHandledFlag()
        : mValue(std::make_shared<bool>(false))
    {
    }
    tcHandledFlag& operator=(bool aValue)
    {
        *mValue = aValue;
        return *this;
    }
    operator bool() const { return *mValue; }

private:
    std::shared_ptr<bool> mValue;
};

enum teUpdateKind : int
{
    eeRegisterRead = 0,
    eeRegisterWrite = 1,
};

struct tsUpdate
{
    int kind = eeRegisterWrite;
    std::uint32_t address = 0;
    std::uint32_t value = 0;
    tcHandledFlag handled;
};

class tcObservable;

class tcObserver
{
public:
    tcObserver() = default;
    tcObserver(const tcObserver&) = delete;
    tcObserver& operator=(const tcObserver&) = delete;
    // Leaves every observable it is registered with, so none keeps a dangling pointer.
    virtual ~tcObserver();
    virtual void update(tsUpdate aNotification);

private:
    friend class tcObservable;
    std::mutex mSubjectsMutex;
    std::vector<tcObservable*> mSubjects;
};

class tcObservable
{
public:
    tcObservable() = default;
    tcObservable(const tcObservable&) = delete;
    tcObservable& operator=(const tcObservable&) = delete;
    virtual ~tcObservable();

    // Registering the same observer twice notifies it twice.
    void registerObserver(tcObserver* aObserver);
    // Removes every registration of the observer.
    void removeObserver(tcObserver* aObserver);
    // Calls update on each observer in registration order; answers whether one marked it handled.
    // Observers may be registered or removed meanwhile, but not destroyed while a notification runs.
    bool notifyObservers(const tsUpdate& aNotification);

private:
    // Drops this observable from the observer's own list of registrations.
    void forget(tcObserver* aObserver);

    std::mutex mObserversMutex;
    std::vector<tcObserver*> mObservers;
};

}  // namespace RozEdarur
