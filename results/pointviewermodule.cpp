/*
 * Hands out a new viewer through the module's exported function.
 */
#include "results/pointviewer.h"
#include "results/pointvieweropen.h"

#include <QtGlobal>

// C linkage keeps the symbol unmangled, so a lookup by this exact name finds it.
extern "C" Q_DECL_EXPORT QWidget* velunorNewPointViewer(Platform& platform,
                                                        const SampleTable& samples, int point,
                                                        const std::string& resultsPath,
                                                        QWidget* owner) {
    return new PointViewer(platform, samples, point, resultsPath, owner);
}
