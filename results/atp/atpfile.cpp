#include "results/atp/atpfile.h"

#include "results/atp/comtradereader.h"
#include "results/atp/pl4reader.h"
#include "results/atp/recording.h"

#include "common/filereader.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/usererror.h"

#include <optional>
#include <stdexcept>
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
        : mPath(std::move(path))
        , mRecording(std::move(recording)) {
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

[[noreturn]] void refuseChanged(const std::string& fileName, const char* when) {
    throw UserError("Nie można odczytać przebiegów ATP z pliku \"" + fileName + "\": plik " + when);
}
constexpr const char* kChangedSince = "zmienił się, odkąd go odczytano";
constexpr const char* kChangedWhileRead = "zmienił się w czasie odczytu";

// The bytes of a .pl4 file through a reader open on it, as large as the
// file was at the open: fewer bytes than that mean that it changed.
// Another reader of the same bytes opens the file again by its full name
// and refuses it unless it is the file of that stamp.
class ReaderBytes final : public Pl4Bytes {
public:
    ReaderBytes(FileReader& reader, const os::FileStamp& stamp, const std::string& fileName,
                const char* when)
        : mReader(reader)
        , mStamp(stamp)
        , mFileName(fileName)
        , mWhen(when) {}
    std::uint64_t size() const override { return mStamp.size; }
    void read(std::uint64_t at, char* into, std::size_t n) const override {
        mReader.seek(at);
        for (std::size_t got = 0; got < n;) {
            const std::size_t more = mReader.read(into + got, n - got);
            if (more == 0)
                refuseChanged(mFileName, mWhen);
            got += more;
        }
    }
    std::unique_ptr<Pl4Bytes> another() const override {
        auto reader = std::make_unique<FileReader>(mFileName);
        if (reader->stamp() != mStamp)
            refuseChanged(mFileName, mWhen);
        auto bytes = std::make_unique<ReaderBytes>(*reader, mStamp, mFileName, mWhen);
        bytes->mOwn = std::move(reader);
        return bytes;
    }

private:
    std::unique_ptr<FileReader> mOwn;
    FileReader& mReader;
    const os::FileStamp& mStamp;
    const std::string& mFileName;
    const char* mWhen;
};

// A .pl4 file read at the open as far as its names and its time, and a
// variable's column at a time after that, each read checked against the
// file's stamp at the open.
class Pl4File final : public AtpFile {
public:
    explicit Pl4File(std::string path)
        : mPath(std::move(path))
        , mFullPath(os::fullPath(mPath)) {
        FileReader reader(mPath);
        mStamp = reader.stamp();
        mColumns.emplace(ReaderBytes(reader, mStamp, mFullPath, kChangedWhileRead), mFullPath);
        if (reader.stamp() != mStamp)
            refuseChanged(mFullPath, kChangedWhileRead);
        for (const RecordedVariable& variable : mColumns->recording().variables)
            mNames.push_back({variable.name, variable.unit});
    }
    const std::string& path() const override { return mPath; }
    const std::vector<RecordedName>& variables() const override { return mNames; }
    const std::vector<double>& time() const override { return mColumns->recording().time; }
    const std::vector<std::string>& notes() const override { return mColumns->recording().notes; }
    bool singlePrecision() const override { return mColumns->recording().singlePrecision; }
    std::vector<double> values(std::size_t k) const override {
        if (k >= mNames.size())
            throw std::out_of_range("no such variable");
        // Opened again by its name: a file replaced since the open is
        // another file, with another stamp.
        FileReader reader(mFullPath);
        if (reader.stamp() != mStamp)
            refuseChanged(mFullPath, kChangedSince);
        std::vector<double> values =
            mColumns->values(ReaderBytes(reader, mStamp, mFullPath, kChangedSince), k);
        if (reader.stamp() != mStamp)
            refuseChanged(mFullPath, kChangedSince);
        return values;
    }

private:
    std::string mPath;
    std::string mFullPath;
    os::FileStamp mStamp;
    std::optional<Pl4Columns> mColumns;
    std::vector<RecordedName> mNames;
};

} // namespace

std::unique_ptr<AtpFile> openAtpFile(const std::string& path) {
    if (endsInCfg(path))
        return std::make_unique<WholeFile>(path, readComtradeFiles(path));
    return std::make_unique<Pl4File>(path);
}
