/*
 * Runs the store's Dante name job cleanup once per tick until stopped.
 */
#include "CModelThreadController.h"

#include "CModelInfo.h"

void CModelThreadController::RunLoop()
{
    while (!IsStopped()) {
        m_owner->TerminateDanteDevNameUpdateThread();
        msleep(kTickMs);
    }
}
