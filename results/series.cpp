/*
 * Builds the message summaryOf throws for points outside 1 to `found`.
 */
#include "results/series.h"

std::string noSuchPointError(int point, std::size_t found) {
    return "W pliku wyników nie ma punktu " + std::to_string(point) + " (znaleziono " +
           std::to_string(found) + ")";
}
