#pragma once

#include <string>

class Platform;
class QWidget;

// Opens a new point viewer (see pointviewer.h) of the results file
// `resultsPath` showing `point`, owned by `owner` (or none). The file is
// indexed first: every series it holds is listed.
//
// The viewer needs Qt Charts and Qt SVG, which cost the program a few
// milliseconds of its start when linked in. So on Linux the program takes
// it from a Qt plugin (pointviewerfactory.h), loaded on the first call
// (pointviewerload.cpp); tests and the Windows build link it in
// (pointviewerlinked.cpp). Throws UserError when the plugin cannot be
// loaded or the file cannot be read.
QWidget* openPointViewer(Platform& platform, const std::string& resultsPath, int point,
                         QWidget* owner);

// `velunor FILE`: the viewer of `resultsPath` alone (no owner, no wizard)
// until it is closed. A file that cannot be read, or holds no series, is
// told in the error box and gives 1; otherwise the application's status.
int runPointViewerAlone(Platform& platform, const std::string& resultsPath);
