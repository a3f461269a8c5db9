/*
 * Keeps each reported event in a mutex-guarded list, which a test reads as whole records or as
 * bare codes, and answers the reporter with a fixed mask.
 */
#pragma once

#include "ProgramEvent.h"

#include <QList>
#include <mutex>

// Records every event handed to UpdateEventInfo; registers itself as the
// program-event sink while it lives.
class RecordingEventSink : public IProgramEventSink
{
public:
    struct Event
    {
        QByteArray mac;
        int code;
        int value;
        int value2;
    };

    explicit RecordingEventSink(int mask = 2) : m_mask(mask) { SetProgramEventSink(this); }
    ~RecordingEventSink() override { SetProgramEventSink(nullptr); }

    // The EventData argument is not kept; the return value is the constructor's mask, whatever the
    // event.
    int UpdateEventInfo(QByteArray mac, int code, int value, int value2, EventData) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.append({mac, code, value, value2});
        return m_mask;
    }

    QList<Event> Events()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    QList<int> Codes()
    {
        // Takes no lock here: Events() locks the non-recursive mutex itself and returns a copy to
        // walk.
        QList<int> codes;
        for (const Event &e : Events())
            codes << e.code;
        return codes;
    }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_events.clear();
    }

private:
    std::mutex m_mutex;
    QList<Event> m_events;
    int m_mask;
};
