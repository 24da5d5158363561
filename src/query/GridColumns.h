#pragma once

#include "ExportResult.h"
#include "widgets/AppState.h"
#include "widgets/DbGrid.h"

// The columns of a grid as ExportResult takes them: titles and widths as the user set them.
inline ExportGrid exportGridOf(const DbGrid& grid)
{
    ExportGrid g;
    g.charWidth = GridCharWidth;
    for (int c = 0; c < grid.columnCount(); ++c)
        g.columns.append({ grid.columnTitle(c), grid.columnPixelWidth(c) });
    return g;
}
