#pragma once

#include "results/chartgeometry.h"

#include <vector>

class QPainter;
class QPalette;

// Paints `shapes` in their order on `painter` without antialiasing, with
// 1-pixel solid cosmetic pens; lines leave their end points unpainted, as
// the window's drawing surface has always done. Labels use the painter's
// font (the window's font), the window-text colour and an opaque
// button-face background from `palette`. The painter's state is restored.
void paintCharts(QPainter& painter, const std::vector<ChartShape>& shapes, const QPalette& palette);
