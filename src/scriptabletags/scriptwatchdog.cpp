// ScriptWatchdog: interrupts the script engine of a render that passed its deadline inside a script call.
#include "scriptabletags/scriptwatchdog_p.h"

#include <QtQml/QJSEngine>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace Quillet
{

namespace
{

// One thread for the process, started by the first script call that has a deadline: a script that never
// returns can only be stopped from outside its own thread.
class Watchdog
{
public:
    static Watchdog &instance()
    {
        static Watchdog watchdog;
        return watchdog;
    }

    quint64 arm(QJSEngine *engine, QDeadlineTimer deadline)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_thread.joinable())
            m_thread = std::thread([this] { run(); });
        const quint64 ticket = ++m_lastTicket;
        m_calls.emplace(ticket, Call{engine, deadline});
        m_wake.notify_one();
        return ticket;
    }

    // Whether no other call of the same engine is still armed.
    bool disarm(quint64 ticket)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_calls.find(ticket);
        QJSEngine *engine = it->second.engine;
        m_calls.erase(it);
        return std::none_of(m_calls.cbegin(), m_calls.cend(),
                            [engine](const auto &entry) { return entry.second.engine == engine; });
    }

    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
            m_wake.notify_one();
        }
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct Call {
        QJSEngine *engine;
        QDeadlineTimer deadline;
    };

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (m_calls.empty()) {
                m_wake.wait(lock);
                continue;
            }
            // The engines are alive while their calls are armed: a call disarms, under this lock, before it returns.
            QDeadlineTimer earliest(QDeadlineTimer::Forever);
            for (const auto &entry : m_calls) {
                if (entry.second.deadline.hasExpired())
                    entry.second.engine->setInterrupted(true);
                else
                    earliest = std::min(earliest, entry.second.deadline);
            }
            if (earliest.isForever())
                m_wake.wait(lock);
            else
                m_wake.wait_for(lock, std::chrono::nanoseconds(earliest.remainingTimeNSecs()));
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<quint64, Call> m_calls;
    quint64 m_lastTicket = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace

ScriptDeadline::ScriptDeadline(QJSEngine *engine)
    : m_budget(RenderBudget::current())
    , m_engine(engine)
{
    if (!m_budget || !m_budget->hasDeadline())
        return;
    m_budget->checkTime();
    m_ticket = Watchdog::instance().arm(engine, m_budget->deadline());
}

ScriptDeadline::~ScriptDeadline()
{
    if (m_ticket)
        disarm();
}

void ScriptDeadline::disarm()
{
    const bool last = Watchdog::instance().disarm(m_ticket);
    m_ticket = 0;
    // An enclosing call of the same engine stays interrupted, so that a script catching the error of this one
    // cannot go on.
    if (last && m_engine->isInterrupted())
        m_engine->setInterrupted(false);
}

void ScriptDeadline::finish()
{
    if (!m_ticket)
        return;
    disarm();
    m_budget->checkTime();
}

} // namespace Quillet
