#pragma once

#include "kit/CoopThread.h"

#include <QObject>

#include <memory>

namespace exportpupils {

// The last worker an entry started, kept so that a test or the window can see how it ended. A worker that still
// runs when the next one starts goes on running and deletes itself once it has ended.
template <class Worker> class WorkerSlot
{
public:
    Worker* start(std::unique_ptr<Worker> worker)
    {
        if (m_last && m_last->state() != kit::Thread::NotRunning) {
            Worker* old = m_last.release();
            QObject::connect(old, &kit::Thread::finished, old, &QObject::deleteLater);
        }
        m_last = std::move(worker);
        m_last->Start();
        return m_last.get();
    }
    Worker* last() const { return m_last.get(); }

private:
    std::unique_ptr<Worker> m_last;
};

// The one slot of each kind of worker.
template <class Worker> WorkerSlot<Worker>& workerSlot()
{
    static WorkerSlot<Worker> slot;
    return slot;
}

} // namespace exportpupils
