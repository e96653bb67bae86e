/*
 * Makes a viewer behind an unmangled C name: a std::exception ends here as a null return with its
 * text in `error`, which stays untouched on success.
 */
#include "results/viewer/pointviewer.h"
#include "results/viewer/pointvieweropen.h"

#include <QtGlobal>

#include <exception>

extern "C" Q_DECL_EXPORT QWidget* velunorNewPointViewer(Platform& platform,
                                                        const std::string& resultsPath, int point,
                                                        QWidget* owner, std::string& error) {
    try {
        return newPointViewer(platform, resultsPath, point, owner);
    } catch (const std::exception& failure) {
        error = failure.what();
        return nullptr;
    }
}
