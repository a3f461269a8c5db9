// CModelInfo: the workers that keep the device records current, and the
// window's operations that drive them.

#include "CModelInfo.h"

#include "CModelCmnInfoUpdateThread.h"
#include "CModelConnectModelUpdateThread.h"
#include "CModelDetailInfoUpdateThread.h"
#include "CModelInfoAllUpdateThread.h"
#include "CModelThreadController.h"
#include "CNetworkManager.h"
#include "DebugLog.h"
#include "IMainWindow.h"

#include <utility>

namespace {

CNetworkManager *Manager()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetNetworkManager() : nullptr;
}

QByteArray SelectedMac()
{
    const auto window = IMainWindow::GetMainWindow();
    return window ? window->GetSelectMACAddress() : QByteArray();
}

// Stops and waits for a worker the owner's shutdown left behind, then deletes
// it: deleting a running QThread ends the program, and the worker uses the
// store that is going away.
template <class T>
void ReleaseInDestructor(T *&thread)
{
    // The order matters: the stop request lets the loop end, wait() returns once the thread has
    // finished, and only then may the object be deleted. The reference parameter also clears the
    // caller's pointer.
    if (!thread)
        return;
    thread->StopRequest();
    thread->wait();
    thread->IsEnded();
    delete thread;
    thread = nullptr;
}

// Deletes the worker when it has ended; true when it is gone. One still
// running is told to stop again: a request that came in after the stop (a
// terminal confirmed on the way out) would otherwise keep it going.
template <class T>
bool DeleteIfEnded(T *&thread)
{
    if (thread && thread->IsEnded()) {
        delete thread;
        thread = nullptr;
    }
    if (thread)
        thread->StopRequest();
    return thread == nullptr;
}

} // namespace

// The five workers. A pointer is null once its worker has been deleted; the
// mutex keeps a worker from being deleted while another thread (the network
// manager's terminal reconciliation) sends it a request.
class CModelInfo::WorkerThreads
{
public:
    explicit WorkerThreads(CModelInfo *owner)
        : owner(owner), all(new CModelInfoAllUpdateThread(owner)), common(new CModelCmnInfoUpdateThread(owner)),
          detail(new CModelDetailInfoUpdateThread(owner)), connect(new CModelConnectModelUpdateThread(owner)),
          controller(new CModelThreadController(owner))
    {
    }

    // One request to each of these workers that still exists.
    template <class... Member>
    void Request(int (CModelWorkerThread::*request)(), Member... members)
    {
        // The member pointers are resolved under the mutex, so a worker deleted earlier is seen as
        // null and skipped. Casting each to the common base lets different worker types share one
        // list: passing common and detail gives a list of two.
        std::lock_guard<std::mutex> lock(mutex);
        for (CModelWorkerThread *thread : {static_cast<CModelWorkerThread *>(this->*members)...}) {
            if (thread)
                (thread->*request)();
        }
    }

    // The deleter needs the owner to reach the Dante name jobs, which are kept in the store and
    // not in this class.
    CModelInfo *const owner;
    std::mutex mutex;
    CModelInfoAllUpdateThread *all;
    CModelCmnInfoUpdateThread *common;
    CModelDetailInfoUpdateThread *detail;
    CModelConnectModelUpdateThread *connect;
    CModelThreadController *controller;
};

// WorkerThreads is defined only in this source file, so it has to be created and deleted here. The
// result belongs to the caller and is released through WorkerThreadsDeleter.
CModelInfo::WorkerThreads *CModelInfo::NewWorkerThreads()
{
    return new WorkerThreads(this);
}

void CModelInfo::WorkerThreadsDeleter::operator()(WorkerThreads *w) const
{
    // Taken out under the mutex, waited for without it.
    CModelInfoAllUpdateThread *all = nullptr;
    CModelCmnInfoUpdateThread *common = nullptr;
    CModelDetailInfoUpdateThread *detail = nullptr;
    CModelConnectModelUpdateThread *connect = nullptr;
    CModelThreadController *controller = nullptr;
    {
        // The swaps leave null in the shared object, so a request that arrives during the waits
        // below skips these workers. Waiting with the mutex held could block for good if a worker
        // needed it in order to finish.
        std::lock_guard<std::mutex> lock(w->mutex);
        std::swap(all, w->all);
        std::swap(common, w->common);
        std::swap(detail, w->detail);
        std::swap(connect, w->connect);
        std::swap(controller, w->controller);
    }
    // After an orderly shutdown IsFinishAllThread() has already cleared the pointers, and the
    // guard then passes over them silently. A log entry here means a worker outlived that
    // shutdown.
    auto guard = [](auto *&thread, int line) {
        if (!thread)
            return;
        qDebug().noquote() << QStringLiteral("CModelInfo::~CModelInfo:L%1:").arg(line)
                           << QString::asprintf("****** !!!!! [CModelInfo] Destructor Memory leak Guard. Line:%d !!!!! *****", line);
        ReleaseInDestructor(thread);
    };
    guard(all, __LINE__);
    guard(common, __LINE__);
    guard(detail, __LINE__);
    guard(connect, __LINE__);
    guard(controller, __LINE__);
    // This reaches back into the store, so its Dante job list and the mutex of that list must
    // still be alive when the deleter runs.
    CModelInfo *owner = w->owner;
    QList<CModelWorkerThread *> jobs;
    {
        std::lock_guard<std::mutex> lock(owner->m_danteNameMutex);
        jobs.swap(owner->m_danteNameJobs);
    }
    // The guard clears only the loop's copy of the pointer. The entries in jobs dangle afterwards,
    // so the list must not be used again before it goes out of scope.
    for (CModelWorkerThread *job : qAsConst(jobs))
        guard(job, __LINE__);
    delete w;
}

void CModelInfo::SetWorkerPeriods(const WorkerPeriods &periods)
{
    std::lock_guard<std::mutex> lock(m_workers->mutex);
    if (m_workers->common)
        m_workers->common->SetPeriodMs(periods.commonMs);
    if (m_workers->detail)
        m_workers->detail->SetPeriodMs(periods.detailMs);
    if (m_workers->all)
        m_workers->all->SetSecondMs(periods.allSecondMs);
}

int CModelInfo::StartAllThread()
{
    std::lock_guard<std::mutex> lock(m_workers->mutex);
    // The all worker just gets one more request if this is called again. The controller is started
    // directly, hence the isRunning() test against a second start.
    if (m_workers->all)
        m_workers->all->UpdateRequest();
    if (m_workers->controller && !m_workers->controller->isRunning())
        m_workers->controller->Start();
    return 0;
}

int CModelInfo::UpdateSelectModelInfo()
{
    m_workers->Request(&CModelWorkerThread::UpdateRequest, &WorkerThreads::common, &WorkerThreads::detail);
    if (CNetworkManager *manager = Manager())
        manager->StartIpAddrUpdateThread(SelectedMac());
    return 0;
}

int CModelInfo::NotifyUpdateInformationDevice()
{
    const QByteArray mac = SelectedMac();
    // Covers both no window and no selection, since SelectedMac() then gives an array that is not
    // six bytes long.
    if (mac.size() != 6)
        return 0;
    SetModelUpdateTime(mac);
    m_workers->Request(&CModelWorkerThread::UpdateRequest, &WorkerThreads::common, &WorkerThreads::detail);
    // The MAC was read once above, so the manager, the connect worker and the Dante name update
    // all work on the same device even if the selection moves meanwhile. The common worker
    // differs: it reads the selection itself when it takes up its request.
    if (CNetworkManager *manager = Manager()) {
        manager->StartVlanInfoUpdateThread(mac, GetModelDataInfoPortCnt(mac));
        manager->StartIpAddrUpdateThread(mac);
        manager->NotifyTermConnectInfoForceUpdateRequest(mac);
    }
    {
        // Request() can only call functions without arguments, and this worker needs its target
        // MAC, so the lock and the null test are repeated here.
        std::lock_guard<std::mutex> lock(m_workers->mutex);
        if (m_workers->connect)
            m_workers->connect->UpdateRequest(mac);
    }
    UpdateDanteTermDevName(mac);
    return 0;
}

int CModelInfo::RestartModelDetailInfoUpdateThread()
{
    m_workers->Request(&CModelWorkerThread::UpdateRequest, &WorkerThreads::detail);
    return 0;
}

int CModelInfo::CancelModelCmnDetailInfoUpdateThread()
{
    m_workers->Request(&CModelWorkerThread::StopRequest, &WorkerThreads::common, &WorkerThreads::detail);
    return 0;
}

int CModelInfo::CancelModelConnectModelUpdateThread()
{
    m_workers->Request(&CModelWorkerThread::StopRequest, &WorkerThreads::connect);
    return 0;
}

int CModelInfo::NotifyAllUpdateIntervalChange()
{
    m_workers->Request(&CModelWorkerThread::UpdateRequest, &WorkerThreads::all);
    return 0;
}

int CModelInfo::NotifyNetworkIFChange()
{
    // The three workers for the selected and connected devices are stopped before the all worker
    // is asked for a new round. That one is not waited for below.
    m_workers->Request(&CModelWorkerThread::StopRequest, &WorkerThreads::common, &WorkerThreads::detail, &WorkerThreads::connect);
    m_workers->Request(&CModelWorkerThread::UpdateRequest, &WorkerThreads::all);
    // They stop at their next flag test, at most one facade call away.
    for (;;) {
        {
            // The mutex is taken afresh for each poll and released before the sleep, so other
            // threads can still send requests meanwhile. The caller is blocked until the three
            // workers have ended or are gone; they are not deleted here.
            std::lock_guard<std::mutex> lock(m_workers->mutex);
            const bool running = (m_workers->common && !m_workers->common->IsEnded())
                || (m_workers->detail && !m_workers->detail->IsEnded())
                || (m_workers->connect && !m_workers->connect->IsEnded());
            if (!running)
                return 0;
        }
        QThread::msleep(CModelWorkerThread::kTickMs);
    }
}

int CModelInfo::EndAllThread()
{
    // Only asks for the stop and returns at once. The caller then polls IsFinishAllThread(), which
    // deletes the workers as they end.
    m_workers->Request(&CModelWorkerThread::StopRequest, &WorkerThreads::all, &WorkerThreads::common, &WorkerThreads::detail,
                       &WorkerThreads::connect, &WorkerThreads::controller);
    StopRequestDanteDevNameUpdateThread();
    return 0;
}

bool CModelInfo::IsFinishAllThread()
{
    // One bit for each thing that is gone. Five deleted workers give 0x1F, the fixed 0x20 makes
    // 0x3F, and an empty Dante job list makes 0x7F. With only the detail worker still running the
    // result is 0x7B. No test returns early, so a single call deletes what has ended and repeats
    // the stop request to the workers still running.
    int bits = 0;
    {
        std::lock_guard<std::mutex> lock(m_workers->mutex);
        if (DeleteIfEnded(m_workers->all))
            bits |= 0x1;
        if (DeleteIfEnded(m_workers->common))
            bits |= 0x2;
        if (DeleteIfEnded(m_workers->detail))
            bits |= 0x4;
        if (DeleteIfEnded(m_workers->connect))
            bits |= 0x8;
        if (DeleteIfEnded(m_workers->controller))
            bits |= 0x10;
    }
    // The Dante name jobs are one list, counted by the next bit.
    bits |= 0x20;
    if (IsFinishDanteDevNameUpdateThread())
        bits |= 0x40;
    if (bits == 0x7F)
        return true;
    TESS_DEBUG("[CModelInfo] Thread End Flg : 0x%08X", bits);
    return false;
}

bool CModelInfo::IsFinishDanteDevNameUpdateThread()
{
    // Collects the ended jobs first, so the list is empty once the last one is done. That call
    // locks m_danteNameMutex itself, and a std::mutex can't be locked twice by one thread, so the
    // lock below must come after it.
    TerminateDanteDevNameUpdateThread();
    std::lock_guard<std::mutex> lock(m_danteNameMutex);
    return m_danteNameJobs.isEmpty();
}

int CModelInfo::StopRequestDanteDevNameUpdateThread()
{
    // The jobs are only flagged. They stay in the list until TerminateDanteDevNameUpdateThread()
    // finds them ended.
    std::lock_guard<std::mutex> lock(m_danteNameMutex);
    for (CModelWorkerThread *job : qAsConst(m_danteNameJobs))
        job->StopRequest();
    return 0;
}

// Despite its name it stops nothing: it deletes the jobs that have ended and leaves running ones
// in the list for a later call.
int CModelInfo::TerminateDanteDevNameUpdateThread()
{
    std::lock_guard<std::mutex> lock(m_danteNameMutex);
    for (auto it = m_danteNameJobs.begin(); it != m_danteNameJobs.end();) {
        if (!(*it)->IsEnded()) {
            ++it;
        } else {
            // take() removes the job's own entry and returns its MAC, which then leaves
            // m_danteNameJobMacs too. Both happen before the delete, so no lookup keeps a pointer
            // to a deleted job.
            m_danteNameJobMacs.remove(m_danteNameJobMac.take(*it));
            delete *it;
            // erase() returns the entry after the removed one, so the iterator is advanced by hand
            // only in the other branch.
            it = m_danteNameJobs.erase(it);
        }
    }
    return 0;
}

// Also true for jobs that have ended but have not yet been collected.
bool CModelInfo::HasDanteDevNameJobs()
{
    std::lock_guard<std::mutex> lock(m_danteNameMutex);
    return !m_danteNameJobs.isEmpty();
}

void CModelInfo::WakeThreadController()
{
    // The lock keeps the controller from being deleted between the test and the call; once it is
    // gone, a wake does nothing.
    std::lock_guard<std::mutex> lock(m_workers->mutex);
    if (m_workers->controller)
        m_workers->controller->Wake();
}
