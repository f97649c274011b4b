#pragma once

#include "kit/CoopThread.h"

#include <QString>

#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

namespace exportcommon {

// Ends a run that an exception stopped: the stop alert `stopped` with the exception's text, and the progress sheet
// asked to close, so that the administrator learns that the export did not finish.
void reportStopped(const QString& stopped, const std::exception& e);

// The cooperative worker of one export: runs the export's whole run and keeps how it ended. An exception ends it
// with `failed` and the stop alert. Start it, and read result() once it has finished.
template <typename Result> class ExportWorker : public kit::Thread
{
public:
    ExportWorker(std::function<Result()> run, Result failed, QString stopped, QObject* parent = nullptr)
        : kit::Thread(parent), m_run(std::move(run)), m_failed(std::move(failed)), m_stopped(std::move(stopped))
    {
    }
    ~ExportWorker() override { killAndWait(); }

    // An enumeration comes back as a value, a result with more in it by reference.
    std::conditional_t<std::is_enum_v<Result>, Result, const Result&> result() const { return m_result; }
    // True while the worker is alive (started and not yet ended).
    bool running() const { return state() != NotRunning; }

protected:
    void Run() override
    {
        try {
            m_result = m_run();
        } catch (const std::exception& e) {
            m_result = m_failed;
            reportStopped(m_stopped, e);
        }
    }

private:
    std::function<Result()> m_run;
    Result m_failed;
    QString m_stopped;
    Result m_result{};
};

} // namespace exportcommon
