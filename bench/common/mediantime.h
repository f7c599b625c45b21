// The median wall time of repeated runs, the figure every benchmark here prints.
#ifndef QUILLET_BENCH_MEDIANTIME_H
#define QUILLET_BENCH_MEDIANTIME_H

#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <vector>

// Runs @p run @p trials times (at least once) and gives the median of the times in nanoseconds: the median
// rather than the mean, so that a run disturbed by the rest of the machine does not move the figure.
template<typename F>
qint64 medianNs(int trials, F &&run)
{
    std::vector<qint64> times;
    times.reserve(size_t(std::max(trials, 1)));
    for (int i = 0; i < std::max(trials, 1); ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

#endif
