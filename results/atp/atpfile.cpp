#include "results/atp/atpfile.h"

#include "results/atp/comtradereader.h"
#include "results/atp/pl4reader.h"
#include "results/atp/recording.h"

#include <utility>

namespace {

bool endsInCfg(const std::string& path) {
    if (path.size() < 4 || path[path.size() - 4] != '.')
        return false;
    const std::string tail = path.substr(path.size() - 3);
    return (tail[0] | 0x20) == 'c' && (tail[1] | 0x20) == 'f' && (tail[2] | 0x20) == 'g';
}

// A file read whole at the open: the recording holds every value.
class WholeFile final : public AtpFile {
public:
    WholeFile(std::string path, Recording recording)
        : mPath(std::move(path)), mRecording(std::move(recording)) {
        for (const RecordedVariable& variable : mRecording.variables)
            mNames.push_back({variable.name, variable.unit});
    }
    const std::string& path() const override { return mPath; }
    const std::vector<RecordedName>& variables() const override { return mNames; }
    const std::vector<double>& time() const override { return mRecording.time; }
    const std::vector<std::string>& notes() const override { return mRecording.notes; }
    bool singlePrecision() const override { return mRecording.singlePrecision; }
    std::vector<double> values(std::size_t k) const override {
        return mRecording.variables.at(k).values;
    }

private:
    std::string mPath;
    Recording mRecording;
    std::vector<RecordedName> mNames;
};

} // namespace

std::unique_ptr<AtpFile> openAtpFile(const std::string& path) {
    if (endsInCfg(path))
        return std::make_unique<WholeFile>(path, readComtradeFiles(path));
    return std::make_unique<WholeFile>(path, readPl4File(path));
}
