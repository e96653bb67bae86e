#pragma once

#include <memory>
#include <string>

class Platform;
class QWidget;
class SharedIndex;

// Opens a new point viewer (see pointviewer.h) of the results file `index`
// is made of, showing `point`, owned by `owner` (or none). The window
// opens at once; its list fills as the index settles the series. Every
// viewer of one file is handed the same index.
//
// The viewer needs Qt Charts and Qt SVG, which cost the program a few
// milliseconds of its start when linked in. So on Linux the program takes
// it from a Qt plugin (pointviewerfactory.h), loaded on the first call
// (pointviewerload.cpp); tests and the Windows build link it in
// (pointviewerlinked.cpp). Throws UserError when the plugin cannot be
// loaded or the file cannot be opened.
QWidget* openPointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                         QWidget* owner);

// `velunor FILE`: the viewer of `resultsPath` alone (no owner, no wizard)
// until it is closed. A file that cannot be opened is told in the error box
// and gives 1, as does one whose index fails or finds no series (told once
// the window is on show); otherwise the application's status.
int runPointViewerAlone(Platform& platform, const std::string& resultsPath);

// A new viewer of the ATP output or COMTRADE recording `atpPath` alone, no
// results file beside it, owned by `owner` (or none). Throws UserError when
// the plugin cannot be loaded or the reader refuses the file.
QWidget* openAtpViewer(Platform& platform, const std::string& atpPath, QWidget* owner);

// `velunor FILE.pl4`, `velunor FILE.cfg`: the viewer of that file alone
// until it is closed. A file refused is told in the error box and gives 1;
// otherwise the application's status.
int runAtpViewerAlone(Platform& platform, const std::string& atpPath);
