#pragma once

#include "CModelWorkerThread.h"

// Deletes the store's finished Dante name jobs every 10 ms.
class CModelThreadController : public CModelWorkerThread
{
public:
    explicit CModelThreadController(CModelInfo *owner) : CModelWorkerThread(owner) {}

protected:
    void RunLoop() override;
};
