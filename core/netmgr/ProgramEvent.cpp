/*
 * Keeps one process-wide sink pointer in an atomic. Raising an event loads it once, so the null
 * check and the call use the same pointer.
 */
#include "ProgramEvent.h"

#include <atomic>

static std::atomic<IProgramEventSink *> s_sink{nullptr};

void SetProgramEventSink(IProgramEventSink *sink)
{
    s_sink.store(sink);
}

void ClearProgramEventSink(IProgramEventSink *sink)
{
    s_sink.compare_exchange_strong(sink, nullptr);
}

int RaiseProgramEvent(int code)
{
    IProgramEventSink *sink = s_sink.load();
    if (!sink)
        return 0;
    return sink->UpdateEventInfo(QByteArray(6, '\0'), code, 0, 7, EventData{});
}
