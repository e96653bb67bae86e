#include "input/inputrewrite.h"

#include "common/linelist.h"

#include <vector>

std::string extractionLine(std::string_view point) {
    std::string line;
    line.reserve(kExtractLinePrefix.size() + 2 * point.size() + kPointSeparator.size());
    line.append(kExtractLinePrefix).append(point).append(kPointSeparator).append(point);
    return line;
}

ExtractionPlacement rewriteExtractionLines(LineList& input, const LineList& points) {
    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(points.count()));
    for (int i = 0; i < points.count(); ++i)
        lines.push_back(extractionLine(points.get(i)));

    const int count = input.count();
    int commandLine = -1;
    for (int i = 0; i < count && commandLine < 0; ++i) {
        if (input.get(i).find(kExtractSearchText) != std::string_view::npos)
            commandLine = i;
    }

    if (commandLine < 0) {
        input.insertRun(0, lines);
        return count == 0 ? ExtractionPlacement::EmptyText : ExtractionPlacement::TopOfFile;
    }
    // Inserting in front of the command first and deleting it afterwards
    // gives the same text as deleting first, and a capacity failure of the
    // insert then leaves the text untouched.
    input.insertRun(commandLine, lines);
    input.erase(commandLine + static_cast<int>(lines.size()));
    return ExtractionPlacement::ReplacedCommand;
}
