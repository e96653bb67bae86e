// The floor of the modules of all points: writes the files of a finished
// run once more, each as the safe save does (a temporary in the target's
// folder, written, flushed, renamed over the target, the folder flushed),
// with nothing else around it.
//
//   writefloor FROM TO   writes every file under FROM (the run's
//                        punkt-*/transit.mod and manifest.csv) into TO
//                        (made when missing), over what is there
//
// A folder holding one other output (a CSV) gives the floor of that one.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

bool save(const fs::path& target, const std::string& bytes) {
    const fs::path temporary = target.parent_path() / ".velunor-floor.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written =
        ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
        ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.c_str(), target.c_str()) != 0)
        return false;
    const int dir = ::open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: writefloor FROM TO\n");
        return 2;
    }
    const fs::path from = argv[1];
    const fs::path to = argv[2];
    std::vector<std::pair<fs::path, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(from))
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            files.emplace_back(fs::relative(entry.path(), from),
                               std::string(std::istreambuf_iterator<char>(in), {}));
        }
    ::mkdir(to.c_str(), 0777);
    for (const auto& [name, bytes] : files) {
        if (name.has_parent_path())
            ::mkdir((to / name.parent_path()).c_str(), 0777);
        if (!save(to / name, bytes))
            return 1;
    }
    std::printf("%zu\n", files.size());
    return 0;
}
