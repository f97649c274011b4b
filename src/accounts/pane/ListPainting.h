#pragma once

#include "kit/ui/GridBox.h"

// The look of the account grid and the preview list: every second row from the first in the stripe colour and a
// grey line at each cell's right edge.
namespace AccountsPane {

// Fills the stripe of a striped row and draws the cell's column line; the list then paints selection and text.
void paintCellBackground(kit::GridBox* list, kit::Graphics& g, int row, int column);
// The column line alone.
void paintColumnLine(kit::GridBox* list, kit::Graphics& g, int column);

} // namespace AccountsPane
