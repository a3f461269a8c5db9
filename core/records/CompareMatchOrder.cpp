/*
 * Orders two comparison entries by parent MAC first and looks at the port only when the parents
 * are equal.
 */
#include "CompareMatchOrder.h"

#include "MacAddress.h"

bool TreeOrder(const CompareMatchInfo &a, const CompareMatchInfo &b)
{
    const QByteArray pa = a.GetParentMacAddr();
    const QByteArray pb = b.GetParentMacAddr();
    if (pa != pb)
        return MacLess(pa, pb);
    // The cast turns -1 into 4294967295, so a wireless-side entry follows the numbered ports of
    // its parent.
    return quint32(a.GetPort()) < quint32(b.GetPort());
}
