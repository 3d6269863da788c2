// Observer registration and notification.
#include "framekit/observer.h"

#include <algorithm>

namespace RozEdarur
{

tcObserver::~tcObserver()
{
    std::vector<tcObservable*> subjects;
    {
        // The list is swapped out under the lock and the lock is released before removeObserver is
        // called, because forget locks this same non-recursive mutex. The emptied list then leaves
        // forget nothing to erase.
        std::lock_guard<std::mutex> guard(mSubjectsMutex);
        subjects.swap(mSubjects);
    }
    for (tcObservable* subject : subjects)
    {
        subject->removeObserver(this);
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the framework's virtual interface takes the record by value.
void tcObserver::update(tsUpdate) {}

tcObservable::~tcObservable()
{
    std::vector<tcObserver*> observers;
    {
        std::lock_guard<std::mutex> guard(mObserversMutex);
        // The same order applies here: forget takes each observer's mutex, never this one.
        observers.swap(mObservers);
    }
    for (tcObserver* observer : observers)
    {
        forget(observer);
    }
}

void tcObservable::registerObserver(tcObserver* aObserver)
{
    if (aObserver == nullptr)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> guard(mObserversMutex);
        // Duplicates are kept, and each registration also adds one entry for this observable to
        // the observer's list.
        mObservers.push_back(aObserver);
    }
    std::lock_guard<std::mutex> guard(aObserver->mSubjectsMutex);
    aObserver->mSubjects.push_back(this);
}

void tcObservable::removeObserver(tcObserver* aObserver)
{
    {
        std::lock_guard<std::mutex> guard(mObserversMutex);
        // All entries for the observer are erased, and forget drops every entry for this
        // observable from the observer's list. A null pointer only has its entries erased here.
        mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), aObserver), mObservers.end());
    }
    if (aObserver != nullptr)
    {
        forget(aObserver);
    }
}

void tcObservable::forget(tcObserver* aObserver)
{
    std::lock_guard<std::mutex> guard(aObserver->mSubjectsMutex);
    auto& subjects = aObserver->mSubjects;
    subjects.erase(std::remove(subjects.begin(), subjects.end(), this), subjects.end());
}

bool tcObservable::notifyObservers(const tsUpdate& aNotification)
{
    std::vector<tcObserver*> observers;
    {
        std::lock_guard<std::mutex> guard(mObserversMutex);
        // The list is copied so observers can register or remove during update without disturbing
        // the loop, and update runs without the mutex held.
        observers = mObservers;
    }
    // Copies of tsUpdate share one handled flag, so an observer setting it on its by-value copy
    // shows up in shared.handled.
    tsUpdate shared = aNotification;
    for (tcObserver* observer : observers)
    {
        observer->update(shared);
    }
    return shared.handled;
}

}  // namespace RozEdarur
