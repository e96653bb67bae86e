#pragma once

#include <string>

class Platform;
class QWidget;

// Opens a new point viewer (see pointviewer.h) of the results file
// `resultsPath` showing `point`, owned by `owner` (or none). The file is
// indexed first: every series it holds is listed.
//
// The viewer needs Qt Charts and Qt SVG, which cost the program a few
// milliseconds of its start when linked in. So the program takes it from a
// module of its own, loaded on the first call (pointviewerload.cpp); tests
// and the Windows build link it in (pointviewerlinked.cpp). Throws UserError
// when the module cannot be loaded or the file cannot be read.
QWidget* openPointViewer(Platform& platform, const std::string& resultsPath, int point,
                         QWidget* owner);

// The module's one entry point, looked up by name. Returns the viewer, or
// null with the reason in `error` (no exception crosses the module's edge).
extern "C" QWidget* velunorNewPointViewer(Platform& platform, const std::string& resultsPath,
                                          int point, QWidget* owner, std::string& error);

// `velunor FILE`: the viewer of `resultsPath` alone (no owner, no wizard)
// until it is closed. A file that cannot be read, or holds no series, is
// told in the error box and gives 1; otherwise the application's status.
int runPointViewerAlone(Platform& platform, const std::string& resultsPath);
