// The edge queue and the framework's edge-delivery thread.
#include "framekit/edge_delivery.h"

namespace RozEdarur
{

void tcEdgeQueue::push(tsEdge edge)
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (m_closed)
            return;
        m_edges.push_back(edge);
        ++m_pushed;
    }
    m_changed.notify_all();
}

bool tcEdgeQueue::waitForEdge(tsEdge& edge)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || !m_edges.empty(); });
    if (m_closed)
        return false;
    edge = m_edges.front();
    m_edges.pop_front();
    return true;
}

void tcEdgeQueue::close()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_closed = true;
    }
    m_changed.notify_all();
}

void tcEdgeQueue::delivered()
{
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_delivered;
    }
    m_changed.notify_all();
}

void tcEdgeQueue::waitUntilDelivered()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_closed || m_delivered == m_pushed; });
}

tcEdgeDelivery::tcEdgeDelivery(tcInterruptHandler& handler, tcEdgeSource& source)
    : m_handler(handler),
      m_source(source),
      m_thread(&tcEdgeDelivery::run, this)
{
}

tcEdgeDelivery::~tcEdgeDelivery() { stop(); }

void tcEdgeDelivery::stop()
{
    m_source.close();
    if (m_thread.joinable())
        m_thread.join();
}

void tcEdgeDelivery::run()
{
    tsEdge edge;
    while (m_source.waitForEdge(edge))
    {
        m_handler.Handler(edge.pin, edge.value);
        m_source.delivered();
    }
}

}  // namespace RozEdarur
