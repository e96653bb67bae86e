#pragma once

#include "results/pointview.h"

#include <string>

class Platform;
class QWidget;

// Opens a new point viewer (see pointviewer.h) of `point`, owned by `owner`.
//
// The viewer needs Qt Charts and Qt SVG, which cost the program a few
// milliseconds of its start when linked in. So the program takes it from a
// module of its own, loaded on the first call (pointviewerload.cpp); tests
// and the Windows build link it in (pointviewerlinked.cpp). Throws UserError
// when the module cannot be loaded.
QWidget* openPointViewer(Platform& platform, const SampleTable& samples, int point,
                         const std::string& resultsPath, QWidget* owner);

// The module's one entry point, looked up by name.
extern "C" QWidget* velunorNewPointViewer(Platform& platform, const SampleTable& samples, int point,
                                          const std::string& resultsPath, QWidget* owner);
