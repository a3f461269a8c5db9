#pragma once

#include <QList>

#include <algorithm>

// The median of a benchmark's repeated figures.
inline double BenchMedian(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.at(v.size() / 2);
}
