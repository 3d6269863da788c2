// Observer registration and notification.
#include "framekit/observer.h"

#include <algorithm>

namespace RozEdarur
{

tcObserver::~tcObserver()
{
    std::vector<tcObservable*> subjects;
    {
        std::lock_guard<std::mutex> guard(m_subjectsMutex);
        subjects.swap(m_subjects);
    }
    for (tcObservable* subject : subjects)
        subject->removeObserver(this);
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): the framework's virtual interface takes the record by value.
void tcObserver::update(tsUpdate) {}

tcObservable::~tcObservable()
{
    std::vector<tcObserver*> observers;
    {
        std::lock_guard<std::mutex> guard(m_observersMutex);
        observers.swap(m_observers);
    }
    for (tcObserver* observer : observers)
        forget(observer);
}

void tcObservable::registerObserver(tcObserver* observer)
{
    if (observer == nullptr)
        return;
    {
        std::lock_guard<std::mutex> guard(m_observersMutex);
        m_observers.push_back(observer);
    }
    std::lock_guard<std::mutex> guard(observer->m_subjectsMutex);
    observer->m_subjects.push_back(this);
}

void tcObservable::removeObserver(tcObserver* observer)
{
    {
        std::lock_guard<std::mutex> guard(m_observersMutex);
        m_observers.erase(std::remove(m_observers.begin(), m_observers.end(), observer), m_observers.end());
    }
    if (observer != nullptr)
        forget(observer);
}

void tcObservable::forget(tcObserver* observer)
{
    std::lock_guard<std::mutex> guard(observer->m_subjectsMutex);
    auto& subjects = observer->m_subjects;
    subjects.erase(std::remove(subjects.begin(), subjects.end(), this), subjects.end());
}

bool tcObservable::notifyObservers(const tsUpdate& notification)
{
    std::vector<tcObserver*> observers;
    {
        std::lock_guard<std::mutex> guard(m_observersMutex);
        observers = m_observers;
    }
    tsUpdate shared = notification;
    for (tcObserver* observer : observers)
        observer->update(shared);
    return shared.handled;
}

}  // namespace RozEdarur
