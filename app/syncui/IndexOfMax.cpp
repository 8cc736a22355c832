/*
 * A single pass that keeps the best index so far; {3, 7, 7} gives 1.
 */
#include "syncui/IndexOfMax.h"

int indexOfMax(const QList<int> &values)
{
    int best = -1;
    for (int i = 0; i < values.size(); ++i) {
        if (best < 0 || values.at(i) > values.at(best))
            best = i;
    }
    return best;
}
