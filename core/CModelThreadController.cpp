#include "CModelThreadController.h"

#include "CModelInfo.h"

void CModelThreadController::run()
{
    while (!IsStopped()) {
        m_owner->TerminateDanteDevNameUpdateThread();
        msleep(kTickMs);
    }
    ClearStopFlag();
}
