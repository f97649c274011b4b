#pragma once

// Holds a row loop at a chosen row through the row gate of the row loops, so that a test presses Stop (or does
// whatever it checks) at exactly that moment: the outcome is the same however fast the machine runs the worker.

#include "accounts/RowLoop.h"
#include "kit/CoopThread.h"
#include "TestData.h"

#include <QPointer>
#include <QTest>

#include <functional>

namespace rowgate {

// While it lives, the first row loop that reaches row stops there, at the start of the row and before the loop
// looks at Module1::cncld. In a worker the worker suspends itself until release() (or the end of the gate) resumes
// it; on the main context, where nothing can be held, the action given runs there instead.
class HeldRow
{
public:
    explicit HeldRow(int row, std::function<void()> onMainContext = {})
        : m_row(row), m_onMainContext(std::move(onMainContext))
    {
        Module1::setRowGate([this](int reached) {
            if (m_passed || reached != m_row)
                return;
            m_passed = true;
            if (kit::Thread* worker = kit::Thread::current()) {
                m_worker = worker;
                worker->Suspend();
            } else if (m_onMainContext) {
                m_onMainContext();
            }
        });
    }
    ~HeldRow()
    {
        Module1::setRowGate({});
        release();
    }
    HeldRow(const HeldRow&) = delete;
    HeldRow& operator=(const HeldRow&) = delete;

    // Waits until a worker is held at the row; false when none got there.
    [[nodiscard]] bool reached(int timeoutMs = kTestWaitMs)
    {
        return QTest::qWaitFor([this] { return m_worker && m_worker->state() == kit::Thread::Suspended; }, timeoutMs);
    }
    // Whether a row loop has come to the row (held or not).
    bool passed() const { return m_passed; }
    // Lets the held worker go on with the row.
    void release()
    {
        if (QPointer<kit::Thread> worker = std::exchange(m_worker, nullptr))
            worker->Resume();
    }

private:
    int m_row;
    std::function<void()> m_onMainContext;
    bool m_passed = false;
    QPointer<kit::Thread> m_worker;
};

} // namespace rowgate
