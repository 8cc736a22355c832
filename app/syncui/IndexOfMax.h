#pragma once

#include <QList>

// Position of the largest value, the first one on ties; -1 for an empty list.
int indexOfMax(const QList<int> &values);
