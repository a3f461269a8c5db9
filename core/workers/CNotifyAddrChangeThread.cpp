/*
 * Turns changes of the address table into refresh requests to the window. The outer loop in run
 * opens the watch and reopens it after a failure; the inner one waits on it until it is cancelled
 * or fails.
 */
#include "CNotifyAddrChangeThread.h"

#include "IMainWindow.h"

CNotifyAddrChangeThread::CNotifyAddrChangeThread() : QThread(nullptr) {}

CNotifyAddrChangeThread::~CNotifyAddrChangeThread()
{
    RequestStop();
    // run uses m_watch to its end, so the member must outlive the thread.
    wait();
}

void CNotifyAddrChangeThread::RequestStop()
{
    m_watch.Cancel();
}

void CNotifyAddrChangeThread::run()
{
    while (!m_watch.IsCancelled()) {
        if (!m_watch.Open()) {
            m_watch.Sleep(kRetryMs);
            continue;
        }
        for (;;) {
            int changes = 0;
            const AddressChangeWatch::EWait result = m_watch.Wait(changes);
            if (result == AddressChangeWatch::kCancelled)
                break;
            if (result == AddressChangeWatch::kFailed) {
                m_watch.Close();
                m_watch.Sleep(kRetryMs);
                // Leaves the inner loop only.
                break;
            }
            const auto window = IMainWindow::GetMainWindow();
            for (int i = 0; i < changes && window; ++i)
                window->NotifyIpAddrTebleUpdate();
        }
    }
    m_watch.Close();
}
