#include "results/atp/recording.h"

#include "common/filereader.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <new>

std::string readWholeFile(const std::string& path) {
    FileReader reader(path);
    std::string bytes;
    try {
        // The size at the open only sizes the buffer: a file that grows
        // meanwhile is read to its end all the same.
        bytes.reserve(static_cast<std::size_t>(reader.size()));
        for (std::string_view chunk = reader.next(); !chunk.empty(); chunk = reader.next())
            bytes.append(chunk);
    } catch (const std::bad_alloc&) {
        throw UserError("Nie można odczytać pliku \"" + os::fullPath(path) +
                        "\": brak pamięci na jego zawartość");
    } catch (const std::length_error&) {
        throw UserError("Nie można odczytać pliku \"" + os::fullPath(path) +
                        "\": brak pamięci na jego zawartość");
    }
    return bytes;
}
