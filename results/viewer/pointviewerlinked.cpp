/*
 * Both openers are plain calls into the linked-in viewer, so whatever it throws reaches the caller
 * unchanged; pointviewerload.cpp defines the same functions, so a program links one of the two.
 */
#include "results/viewer/pointviewer.h"
#include "results/viewer/pointvieweropen.h"

QWidget* openPointViewer(Platform& platform, std::shared_ptr<const SharedIndex> index, int point,
                         QWidget* owner) {
    return newPointViewer(platform, std::move(index), point, owner);
}

QWidget* openAtpViewer(Platform& platform, const std::string& atpPath, QWidget* owner) {
    return newAtpViewer(platform, atpPath, owner);
}
