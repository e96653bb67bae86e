// The input rewrite against the reference model: the first line holding the
// search text (as far as a box line reads) is replaced by one extraction
// line per point, or, without one, the lines go to the top; nothing else in
// the file changes.

#include "common/linelist.h"
#include "fuzz/fuzzinput.h"
#include "fuzz/reference_linelist.h"
#include "input/inputrewrite.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto [file, points] = splitFuzzInputIntoLists(data, size);

    std::string model(file.text());
    const int lines = reference::count(model);
    int at = -1;
    for (int i = 0; i < lines && at < 0; ++i)
        if (reference::get(model, i).find(kExtractSearchText) != std::string::npos)
            at = i;
    if (at >= 0)
        model = reference::erase(model, at);
    for (int i = 0; i < points.count(); ++i)
        model = reference::insert(model, (at < 0 ? 0 : at) + i,
                                  extractionLine(reference::get(std::string(points.text()), i)));

    const ExtractionPlacement placement = rewriteExtractionLines(file, points);
    if (file.text() != model)
        std::abort();
    const ExtractionPlacement expected = at >= 0      ? ExtractionPlacement::ReplacedCommand
                                         : lines == 0 ? ExtractionPlacement::EmptyText
                                                      : ExtractionPlacement::TopOfFile;
    if (placement != expected)
        std::abort();
    return 0;
}
