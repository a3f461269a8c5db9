/*
 * Resets a status record by replacing it with a default one that keeps two of its texts.
 */
#include "DanteInfo.h"

void DanteInfo::Reset()
{
    // Starting from a fresh object means a field added later is reset too, without a change here.
    DanteInfo fresh;
    fresh.m_deviceName = m_deviceName;
    fresh.m_productType = m_productType;
    *this = fresh;
}
