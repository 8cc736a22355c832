#pragma once

#include <QString>

// On X11 selected text also sits in the selection buffer (middle click).
// Empties it when it still holds one of the given texts; other content stays.
void clearSelectionHolding(const QStringList &texts);
