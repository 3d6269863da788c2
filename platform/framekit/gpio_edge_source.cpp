// The edge source on the trigger input's GPIO line.
#include "framekit/gpio_edge_source.h"

namespace RozEdarur
{

tcGpioEdgeSource::tcGpioEdgeSource(Corvid::tcGpio& gpio, unsigned pin, std::chrono::microseconds slice)
    : m_gpio(gpio),
      m_pin(pin),
      m_slice(slice)
{
}

bool tcGpioEdgeSource::isClosed()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_closed;
}

bool tcGpioEdgeSource::waitForEdge(tsEdge& edge)
{
    while (!isClosed())
    {
        unsigned value = 0;
        int waited = m_gpio.WaitForEdge(m_pin, m_slice, value);
        if (waited == 1)
        {
            edge.pin = m_pin;
            edge.value = value;
            return true;
        }
        if (waited < 0)
        {
            // Not armed: nothing to wait on, so pause a slice (or until closed) before looking again.
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait_for(lock, m_slice, [this] { return m_closed; });
        }
    }
    return false;
}

void tcGpioEdgeSource::close()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void tcGpioEdgeSource::delivered()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_delivered;
    }
    m_changed.notify_all();
}

unsigned long tcGpioEdgeSource::deliveredCount()
{
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_delivered;
}

void tcGpioEdgeSource::waitUntilDelivered(unsigned long count)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this, count] { return m_closed || m_delivered >= count; });
}

}  // namespace RozEdarur
