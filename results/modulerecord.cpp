#include "results/modulerecord.h"

#include "common/apptext.h"
#include "common/devicename.h"
#include "common/fileclash.h"
#include "common/fileerror.h"
#include "common/filereader.h"
#include "common/os/error.h"
#include "common/os/files.h"
#include "common/os/folder.h"
#include "common/os/identity.h"
#include "common/os/paths.h"
#include "common/os/save.h"
#include "common/polishcount.h"
#include "common/safefile.h"
#include "common/sha256.h"
#include "common/usererror.h"
#include "common/utf8.h"
#include "results/pointview.h"
#include "results/seriesreader.h"

#include <cerrno>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

constexpr char kHex[] = "0123456789abcdef";

// A cell as the spreadsheet reads it back. Every "\x" in it begins an
// escape: a backslash that "x" follows in the text is itself written
// "\x5c", so that a name holding "\x0a" is not read as a line break.
std::string cell(std::string_view text) {
    std::string shown;
    bool quote = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(text, i) : 1;
        const bool startsAnEscape = c == '\\' && i + 1 < text.size() && text[i + 1] == 'x';
        if (c < 0x20 || c == 0x7F || length == 0 || startsAnEscape) {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 0x0F];
            ++i;
            continue;
        }
        quote = quote || c == ';' || c == '"';
        if (c == '"')
            shown += '"';
        shown.append(text.substr(i, length));
        i += length;
    }
    return quote ? "\"" + shown + "\"" : shown;
}

std::string hexOf(const std::array<std::uint8_t, 32>& digest) {
    std::string text;
    for (std::uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0F];
    }
    return text;
}

} // namespace

std::string manifestCsv(const std::vector<ManifestRow>& rows, std::string_view version) {
    std::string csv = "\xEF\xBB\xBF"
                      "punkt;plik wyników;rozmiar pliku wyników (bajty);SHA-256 pliku wyników;"
                      "szablon;SHA-256 szablonu;próbki w serii;próbki w module;plik modułu;"
                      "SHA-256 modułu;wersja programu;uwagi;krok czasowy [s]\r\n";
    for (const ManifestRow& row : rows) {
        const std::string cells[] = {std::to_string(row.point),
                                     cell(row.results),
                                     std::to_string(row.resultsSize),
                                     row.resultsSha256,
                                     cell(row.moduleTemplate),
                                     row.templateSha256,
                                     std::to_string(row.seriesSamples),
                                     std::to_string(row.writtenSamples),
                                     cell(row.module),
                                     row.moduleSha256,
                                     cell(version),
                                     cell(row.refusal.empty() || row.remark.empty()
                                              ? row.refusal + row.remark
                                              : row.refusal + "; " + row.remark),
                                     row.timeStep};
        for (std::size_t i = 0; i < std::size(cells); ++i)
            csv += (i == 0 ? "" : ";") + cells[i];
        csv += "\r\n";
    }
    return csv;
}

std::string sha256Hex(std::string_view bytes) {
    Sha256 hash;
    hash.add(bytes);
    return hexOf(hash.finish());
}

FileDigest fileDigest(const std::string& path) {
    FileReader file(path);
    Sha256 hash;
    FileDigest digest;
    for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next()) {
        hash.add(chunk);
        digest.size += chunk.size();
    }
    digest.sha256 = hexOf(hash.finish());
    digest.stamp = file.stamp();
    return digest;
}

namespace {

// The checksum of a template read again is no longer that of the template
// a module was made of.
std::string templateChangedError(const std::string& path) {
    return "szablon " + inQuotes(path) + " zmienił się, odkąd go odczytano";
}

} // namespace

std::string absoluteClean(const std::string& path) {
    return os::resolvedPath(path);
}

void refuseAModuleWithoutSamples(const ConversionResult& result, const std::string& templatePath,
                                 const std::string& modulePath) {
    const NoSamples missing = noSamplesIn(result);
    if (missing != NoSamples::None)
        throw UserError(
            noSamplesReason(missing, templatePath, inQuotes(templatePath), result.modulePoint) +
            "; nie zapisano " + inQuotes(modulePath));
}

ManifestRow manifestRowOf(const ConversionResult& result, const std::string& resultsPath,
                          const std::string& templatePath, const std::string& modulePath) {
    ManifestRow row;
    row.point = result.modulePoint;
    row.results = absoluteClean(resultsPath);
    // Read whole once more: the conversion read only as far as it needed,
    // and the record gives the series' samples without the reader's limit.
    Sha256 hash;
    const ResultsIndex index =
        indexResultsFile(resultsPath, [&hash](std::string_view chunk) { hash.add(chunk); });
    if (index.stamp != result.resultsStamp)
        throw ResultsChanged(resultsChangedError(resultsPath));
    row.resultsSize = index.size;
    row.resultsSha256 = hexOf(hash.finish());
    row.remark = resultsNulNote(index);
    row.moduleTemplate = absoluteClean(templatePath);
    const FileDigest templateDigest = fileDigest(templatePath);
    if (templateDigest.stamp != result.templateStamp)
        throw UserError(templateChangedError(templatePath));
    row.templateSha256 = templateDigest.sha256;
    const auto series = static_cast<std::size_t>(result.modulePoint - 1);
    row.seriesSamples =
        series < index.series.size() ? index.series[series].samples : result.moduleSamples;
    row.writtenSamples = static_cast<std::size_t>(result.assignmentLines);
    row.module = absoluteClean(modulePath);
    row.moduleSha256 = sha256Hex(result.module.text());
    return row;
}

std::string pointFolderName(int point) {
    char name[32];
    std::snprintf(name, sizeof name, "punkt-%03d", point);
    return name;
}

std::string besideResults(const std::string& results, std::string_view name) {
    return os::joined(os::fromPath(os::toPath(results).parent_path()), name);
}

std::string pointModulePath(const std::string& folder, int point) {
    return os::joined(folder, pointFolderName(point), kModuleFileName);
}

namespace {

// The results file read once, front to back, as the points are written in
// order: each point's series is fed from a window of the file that keeps
// only what a later point still needs, so no point reads its chunk anew.
class SeriesWindow {
public:
    explicit SeriesWindow(const ResultsIndex& index)
        : mIndex(index)
        , mFile(openFileForReading(index.path)) {}

    // Feeds `stream` from `offset` until it has what it wants or the file
    // ends; `keepFrom` is where the next point starts. Throws "Cannot open
    // file ..." on a read error.
    void feed(LineStream& stream, std::uint64_t offset, std::uint64_t keepFrom) {
        if (offset < mStart || offset > mStart + mBuffer.size()) {
            if (const os::ErrorCode error = mFile.seek(offset))
                throwCannotOpen(mIndex.path, error);
            mBuffer.clear();
            mStart = offset;
        }
        std::size_t at = static_cast<std::size_t>(offset - mStart);
        for (;;) {
            if (at == mBuffer.size()) {
                // What lies before the next point is needed no more.
                const std::uint64_t drop = std::min<std::uint64_t>(
                    mBuffer.size(), keepFrom > mStart ? keepFrom - mStart : 0);
                mBuffer.erase(0, static_cast<std::size_t>(drop));
                mStart += drop;
                at -= static_cast<std::size_t>(drop);
                const std::size_t had = mBuffer.size();
                mBuffer.resize(had + kPiece);
                std::size_t got = 0;
                if (const os::ErrorCode error = mFile.read(mBuffer.data() + had, kPiece, got))
                    throwCannotOpen(mIndex.path, error);
                mBuffer.resize(had + got);
                if (got == 0)
                    break;
            }
            const std::string_view piece(mBuffer.data() + at, mBuffer.size() - at);
            at = mBuffer.size();
            if (!stream.feed(piece))
                break;
        }
        stream.finish();
    }

    // Whether the file is still the one indexed: the open file unchanged,
    // and its name still leading to it.
    bool unchanged() const {
        os::FileStamp now;
        if (mFile.stamp(now) != 0 || now != mIndex.stamp)
            return false;
        const std::optional<os::FileIdentity> named = os::fileIdentity(mIndex.path);
        return named && *named == mIndex.stamp.identity;
    }

private:
    static constexpr std::size_t kPiece = std::size_t{1} << 18;

    const ResultsIndex& mIndex;
    ReadableFile mFile;
    std::string mBuffer;
    std::uint64_t mStart = 0;
};

// As the index words a file that changed while it was read.
std::string changedWhileRead(const std::string& path) {
    return "plik wyników '" + path + "' zmienił się w czasie odczytu";
}

// The SHA-256 of the results file, taken on a thread of its own while the
// index is made and the modules are written, so that a run costs about the
// larger of the checksum and the index with the writes rather than their
// sum. The file is opened on the calling thread before the index opens it,
// and its stamps when opened and when read whole are compared with the
// index's, so that the bytes hashed are the bytes indexed. The thread stops
// at its next chunk when the object goes, and is waited for.
class ResultsDigest {
public:
    using Hashed = std::function<void(std::uint64_t, std::stop_token)>;

    ResultsDigest(const std::string& path, Hashed hashed)
        : mPath(path)
        , mFile(path)
        , mOpened(mFile.stamp())
        , mHashed(std::move(hashed)) {
        mThread = std::jthread([this](std::stop_token stop) { run(stop); });
    }
    ResultsDigest(const ResultsDigest&) = delete;
    ResultsDigest& operator=(const ResultsDigest&) = delete;

    // Whether the file opened is the one `index` was made of.
    bool opened(const ResultsIndex& index) const { return mOpened == index.stamp; }
    // Whether the checksum is known or has failed, asked without waiting.
    bool ready() const noexcept { return mReady.load(std::memory_order_acquire); }

    // Waits for the checksum of the bytes `index` was made of: 64
    // hexadecimal digits, or empty with `why` saying why there is none.
    std::string wait(const ResultsIndex& index, std::string& why) {
        {
            std::unique_lock lock(mMutex);
            mDone.wait(lock, [this] { return ready(); });
        }
        mThread.join();
        why.clear();
        if (mFailure) {
            try {
                std::rethrow_exception(mFailure);
            } catch (const std::exception& error) {
                why = error.what();
            } catch (...) {
                why = "Unknown error";
            }
            return {};
        }
        if (mOpened != index.stamp || mLast != index.stamp || mSize != index.size) {
            why = changedWhileRead(mPath);
            return {};
        }
        return mSha256;
    }

private:
    void run(const std::stop_token& stop) {
        try {
            Sha256 hash;
            std::uint64_t size = 0;
            while (!stop.stop_requested()) {
                // Where the file ends as opened, what it is then tells
                // whether the bytes taken are the ones indexed; a file that
                // grew is looked at again where it ends.
                if (size == mOpened.size)
                    mLast = mFile.stamp();
                if (mHashed)
                    mHashed(size, stop);
                if (stop.stop_requested())
                    break;
                const std::string_view chunk = mFile.next();
                if (chunk.empty()) {
                    if (size != mOpened.size)
                        mLast = mFile.stamp();
                    mSize = size;
                    mSha256 = hexOf(hash.finish());
                    break;
                }
                hash.add(chunk);
                size += chunk.size();
            }
        } catch (...) {
            mFailure = std::current_exception();
        }
        {
            const std::lock_guard lock(mMutex);
            mReady.store(true, std::memory_order_release);
        }
        mDone.notify_all();
    }

    const std::string mPath;
    FileReader mFile;
    const os::FileStamp mOpened;
    const Hashed mHashed;
    // Written by the thread before mReady, read after it.
    os::FileStamp mLast;
    std::uint64_t mSize = 0;
    std::string mSha256;
    std::exception_ptr mFailure;
    std::mutex mMutex;
    std::condition_variable mDone;
    std::atomic<bool> mReady = false;
    // Last: stopped and joined before the rest goes.
    std::jthread mThread;
};

// The record written as the run goes: the rows go into the record's
// temporary file as they come and replace the unfinished record at the
// end, so that a run of millions of points holds none of them. Where the
// record's place takes no such save (a link, a device), its rows are kept
// and saved whole at the end. With a digest, the rows take the results
// file's SHA-256 from it: those that come before it is known wait, up to
// kPendingAt of them, and the record is replaced only once it is.
class RecordWriter {
public:
    RecordWriter(const os::Folder& folder, std::string path, std::string_view version,
                 ResultsDigest* digest = nullptr, const ResultsIndex* index = nullptr)
        : mPath(std::move(path))
        , mVersion(version)
        , mDigest(digest)
        , mIndex(index) {
        mStreaming = !mSave.begin(folder, kManifestFileName);
        mBytes = manifestCsv({}, mVersion);
    }

    void add(const ManifestRow& row) {
        if (mDigest && !mSettled) {
            if (!mDigest->ready() && mPending.size() < kPendingAt) {
                mPending.push_back(row);
                return;
            }
            settle();
        }
        append(row);
    }

    // The checksum's cell and remark as every row has them: known once
    // the last row has been added and finish() has returned.
    void complete(ManifestRow& row) const {
        row.resultsSha256 = mSha256;
        if (!mMissing.empty())
            row.remark = row.remark.empty() ? mMissing : row.remark + "; " + mMissing;
    }

    void finish() {
        if (mDigest && !mSettled)
            settle();
        if (!mStreaming) {
            saveFileSafely(mPath, mBytes);
            return;
        }
        flush();
        if (const os::FileFailure failure = mSave.finish())
            fail(failure);
    }

private:
    static constexpr std::size_t kFlushAt = std::size_t{1} << 20;
    static constexpr std::size_t kPendingAt = 16384;
    static inline const std::size_t kHeaderSize = manifestCsv({}, "").size();

    void append(ManifestRow row) {
        if (mDigest)
            complete(row);
        std::string text = manifestCsv({row}, mVersion);
        mBytes.append(text, kHeaderSize, std::string::npos);
        if (mStreaming && mBytes.size() >= kFlushAt)
            flush();
    }
    // Waits for the checksum and writes the rows that waited for it.
    void settle() {
        std::string why;
        mSha256 = mDigest->wait(*mIndex, why);
        if (mSha256.empty())
            mMissing = resultsHashMissingText(why);
        mSettled = true;
        for (const ManifestRow& row : mPending)
            append(row);
        mPending.clear();
        mPending.shrink_to_fit();
    }
    void flush() {
        if (const os::FileFailure failure = mSave.write(mBytes))
            fail(failure);
        mBytes.clear();
    }
    [[noreturn]] void fail(const os::FileFailure& failure) const {
        if (failure.step == os::FileFailure::Step::Write)
            throw StreamWriteError(mPath, failure.code);
        throwCannotCreate(mPath, failure.code);
    }

    std::string mPath;
    std::string mVersion;
    ResultsDigest* mDigest;
    const ResultsIndex* mIndex;
    os::PendingSave mSave;
    bool mStreaming = false;
    std::string mBytes;
    std::vector<ManifestRow> mPending;
    bool mSettled = false;
    std::string mSha256;
    std::string mMissing;
};

// The number of a folder "punkt-<digits>", or nothing.
std::optional<std::uint64_t> pointOfFolder(std::string_view name) {
    constexpr std::string_view kPrefix = "punkt-";
    // By the file system's rules: on Windows "PUNKT-003" is punkt-003.
    if (name.size() <= kPrefix.size() || name.size() > 25 ||
        os::nameAsCompared(name.substr(0, kPrefix.size())) != os::nameAsCompared(kPrefix))
        return std::nullopt;
    std::uint64_t point = 0;
    for (const char c : name.substr(kPrefix.size())) {
        if (c < '0' || c > '9')
            return std::nullopt;
        point = point * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return point;
}

// The links among the point folders of `folder` and at their modules'
// places, by name ("punkt-002", "punkt-002/transit.mod"), each as the link
// itself: a link put there later, or moved there, is none of them.
std::map<std::string, os::FileIdentity> linksOfPoints(const std::string& folder) {
    std::map<std::string, os::FileIdentity> links;
    os::Folder out;
    std::vector<std::string> names;
    if (out.open(folder) != 0 || out.list(names) != 0)
        return links;
    for (const std::string& name : names) {
        os::FolderEntry entry;
        if (!pointOfFolder(name) || out.look(name, entry) != 0)
            continue;
        if (entry.kind == os::EntryKind::Link && entry.self)
            links.emplace(name, *entry.self);
        os::Folder point;
        os::FolderEntry module;
        if (entry.leadsTo == os::EntryKind::Folder && out.openChild(name, true, point) == 0 &&
            point.look(kModuleFileName, module) == 0 && module.kind == os::EntryKind::Link &&
            module.self)
            links.emplace(name + "/" + kModuleFileName, *module.self);
    }
    return links;
}

// The points up to `points` whose folder (punkt-N, by any number of
// digits) is in `folder`, in order.
std::vector<std::size_t> pointsThere(const std::string& folder, std::size_t points) {
    std::vector<std::size_t> there;
    os::Folder out;
    std::vector<std::string> names;
    if (out.open(folder) != 0 || out.list(names) != 0)
        return there;
    for (const std::string& name : names)
        if (const std::optional<std::uint64_t> number = pointOfFolder(name);
            number && *number >= 1 && *number <= points &&
            os::nameAsCompared(name) ==
                os::nameAsCompared(pointFolderName(static_cast<int>(*number))))
            there.push_back(static_cast<std::size_t>(*number));
    std::sort(there.begin(), there.end());
    return there;
}

std::string kindText(os::EntryKind kind) {
    switch (kind) {
    case os::EntryKind::Folder:
        return "folder";
    case os::EntryKind::Fifo:
        return "kolejka FIFO";
    case os::EntryKind::Socket:
        return "gniazdo";
    case os::EntryKind::Device:
        return "urządzenie";
    default:
        return "plik";
    }
}

// Why one point of a run of all points gets no module: the text of its
// row; `resultsChanged`: the results file is no longer the one indexed, so
// no later point is tried.
struct PointRefusal {
    std::string text;
    bool resultsChanged = false;
};

// What stops a run of all points at a failure that no later module would
// escape.
class RunStopped : public UserError {
public:
    using UserError::UserError;
};

std::string folderChanged(const std::string& folder) {
    return "folder " + inQuotes(folder) + " usunięto lub przeniesiono w czasie zapisu";
}

} // namespace

std::string earlierModuleText(const std::string& modulePath) {
    return inQuotes(modulePath) + " jest z wcześniejszego zapisu, nie z tego pliku wyników";
}

std::string resultsHashMissingText(const std::string& why) {
    return "nie podano SHA-256 pliku wyników: " + why;
}

std::string allPointsSummary(const AllPointsResult& all) {
    // "z" takes the genitive: "z 1 punktu", "z 2 punktów", "z 5 punktów".
    std::string told = "Zapisano moduły " + std::to_string(all.written) + " z " +
                       std::to_string(all.points) + (all.points == 1 ? " punktu" : " punktów") +
                       " (folder punkt-NNN na punkt) i zapis konwersji " + all.manifest + ".";
    if (all.refused > 0)
        told += " Bez modułu: " + std::to_string(all.refused) +
                " (powód w kolumnie \"uwagi\" zapisu konwersji).";
    if (!all.stopReason.empty())
        told += " Zapis zatrzymano po punkcie " + std::to_string(all.lastTried) + ": " +
                all.stopReason + ".";
    else if (all.stopped)
        told += " Zapis przerwano po punkcie " + std::to_string(all.lastTried) + ".";
    if (all.earlier.size() == 1)
        told += " W folderze został moduł punktu, którego ten plik nie ma (" + all.earlier.front() +
                "): jest z wcześniejszego zapisu.";
    else if (all.earlier.size() > 1)
        told += " W folderze zostały moduły punktów, których ten plik nie ma (" +
                all.earlier.front() + " i dalsze, razem " +
                counted(all.earlier.size(), kModuleNoun) + "): są z wcześniejszego zapisu.";
    return told;
}

AllPointsResult
convertAllPoints(const std::string& resultsPath, const std::string& templatePath,
                 const std::string& folder, std::string_view version,
                 const std::function<void(const ResultsIndex&)>& beforeWriting,
                 const std::function<bool(const ManifestRow&, std::size_t)>& afterPoint,
                 const AllPointsOptions& options) {
    {
        // A folder on a device name would be the device, as a file would.
        std::string named = folder;
        while (named.size() > 1 && (named.back() == '/' || named.back() == '\\'))
            named.pop_back();
        if (const std::optional<std::string> refusal = folderNameRefusal(named))
            throw RunRefused("folder modułów wszystkich punktów: " + *refusal +
                             "; niczego nie zapisano");
    }
    // The checksum goes on beside the index and the writes.
    ResultsDigest digest(resultsPath, options.hashed);
    const ResultsIndex index = indexResultsFile(resultsPath);
    if (!digest.opened(index))
        throw ResultsChanged(changedWhileRead(resultsPath));
    if (options.readAs && index.stamp != *options.readAs)
        throw ResultsChanged(resultsChangedError(resultsPath));
    if (index.series.empty())
        throw UserError(kNoSeriesError);
    if (beforeWriting)
        beforeWriting(index);
    const std::size_t points = index.series.size();
    const std::string manifestPath = os::joined(folder, kManifestFileName);
    // The links on the modules' way before anything is looked at: only
    // these are followed when a module is written.
    const std::map<std::string, os::FileIdentity> linksBefore = linksOfPoints(folder);
    {
        // Every file of the run, by whatever names they reach: no module
        // or record over an input, no two modules on one file.
        std::vector<FileUse> uses{{resultsPath, "plik wyników"},
                                  {templatePath, "szablon"},
                                  {manifestPath, "zapis konwersji", true}};
        // Only a point folder that is there can lead to a file of the run:
        // one still to be made is new and the point's own.
        std::vector<std::size_t> there = pointsThere(folder, points);
        // ... or the name of an input, which the check then finds whatever
        // is there.
        for (const std::string& input : {resultsPath, templatePath}) {
            const std::filesystem::path named = os::toPath(input);
            const std::optional<std::uint64_t> number =
                pointOfFolder(os::fromPath(named.parent_path().filename()));
            if (number && *number >= 1 && *number <= points &&
                fileKey(os::fromPath(named.parent_path().parent_path())) == fileKey(folder))
                there.push_back(static_cast<std::size_t>(*number));
        }
        std::sort(there.begin(), there.end());
        there.erase(std::unique(there.begin(), there.end()), there.end());
        for (std::size_t k : there)
            uses.push_back({pointModulePath(folder, static_cast<int>(k)),
                            "moduł punktu " + std::to_string(k), true});
        if (std::optional<std::string> clash = fileUseClash(uses))
            throw RunRefused(std::move(*clash));
    }
    const os::FileStamp templateStamp = FileReader(templatePath).stamp();
    LineList moduleTemplate;
    moduleTemplate.loadFromFile(templatePath);
    const FileDigest templateDigest = fileDigest(templatePath);
    if (templateDigest.stamp != templateStamp)
        throw UserError(templateChangedError(templatePath));
    // Every save of the run takes the process's answers asked once here.
    const os::SaveRun saves;
    if (const os::ErrorCode error = os::makeFolder(folder))
        throwCannotCreate(folder, error);
    os::Folder out;
    if (const os::ErrorCode error = out.open(folder))
        throwCannotCreate(folder, error);
    bool busy = false;
    if (const os::ErrorCode error = out.lock(kFolderLockName, busy))
        throwCannotCreate(os::joined(folder, kFolderLockName), error);
    if (busy)
        throw UserError("do folderu " + inQuotes(folder) +
                        " trwa już inny zapis modułów wszystkich punktów; poczekaj, aż się "
                        "skończy; niczego nie zapisano");

    const std::string results = absoluteClean(resultsPath);
    const std::string absoluteFolder = absoluteClean(folder);
    const std::string templateName = absoluteClean(templatePath);
    const auto rowOf = [&](int point) {
        ManifestRow row;
        row.point = point;
        row.results = results;
        row.resultsSize = index.size;
        row.moduleTemplate = templateName;
        row.templateSha256 = templateDigest.sha256;
        row.seriesSamples = index.series[static_cast<std::size_t>(point - 1)].samples;
        row.timeStep = options.timeStep;
        row.remark = resultsNulNote(index);
        return row;
    };
    // The inputs no module may become, whatever is put on the way meanwhile.
    std::vector<os::FileIdentity> inputs{index.stamp.identity};
    if (const std::optional<os::FileIdentity> found = os::fileIdentity(templatePath))
        inputs.push_back(*found);

    AllPointsResult all;
    all.points = points;
    all.manifest = manifestPath;
    // A record of an earlier run would name modules this run replaces: until
    // the last module is written, the record says that none is finished (a
    // full disk, a kill or a crash leaves it so), and a disk that has no room
    // even for it stops the run before any module changes.
    {
        RecordWriter unfinished(out, manifestPath, version);
        for (int point = 1; point <= static_cast<int>(points); ++point) {
            ManifestRow row = rowOf(point);
            row.refusal = kUnfinishedRun;
            unfinished.add(row);
        }
        unfinished.finish();
    }
    if (const std::optional<os::FileIdentity> record = os::fileIdentity(manifestPath))
        inputs.push_back(*record);
    RecordWriter record(out, manifestPath, version, &digest, &index);

    const auto stopWith = [&](const std::string& what) {
        throw RunStopped(what + "; zapisano moduły " + std::to_string(all.written) + " z " +
                         std::to_string(points) + " punktów, a zapis konwersji " +
                         inQuotes(all.manifest) + " podaje, że zapisu nie ukończono");
    };

    const auto wasThere = [&linksBefore](const std::string& name, const os::FolderEntry& entry) {
        const auto found = linksBefore.find(name);
        return found != linksBefore.end() && entry.self && found->second == *entry.self;
    };
    SeriesWindow window(index);
    // Writes the module of point `k` and fills its row, or says why it is
    // refused; a failure that no later point would escape stops the run
    // (RunStopped). What the conversion and the checks it calls throw is
    // that point's refusal too. `place` and `plantedLink`: what stands
    // where the module goes, as far as it was looked at.
    const auto writePoint = [&](std::size_t k, ManifestRow& row, os::FolderEntry& place,
                                bool& plantedLink) -> std::optional<PointRefusal> {
        const int point = static_cast<int>(k);
        const std::string pointName = pointFolderName(point);
        const std::string modulePath = pointModulePath(folder, point);
        if (out.gone())
            stopWith(folderChanged(folder));
        const SeriesSummary& summary = index.series[k - 1];
        // No further than the module takes: the row's count is the index's.
        SeriesReader reader(1, SeriesReader::Rows::ModuleHead);
        LineStream stream(reader);
        window.feed(stream, summary.offset, k < points ? index.series[k].offset : index.size);
        if (!window.unchanged())
            return PointRefusal{
                resultsChangedError(resultsPath) + "; nie zapisano " + inQuotes(modulePath), true};
        ConversionResult result =
            convertRead(reader, moduleTemplate, {point, 1, static_cast<std::size_t>(summary.line)});
        refuseAModuleWithoutSamples(result, templatePath, modulePath);

        // The point's folder, opened from the folder of all points: a
        // link there is followed only when it was there before the run.
        os::FolderEntry entry;
        if (const os::ErrorCode error = out.look(pointName, entry))
            throwCannotCreate(os::joined(folder, pointName), error);
        const bool planted = entry.kind == os::EntryKind::Link && !wasThere(pointName, entry);
        os::Folder pointFolder;
        const os::ErrorCode opened =
            planted ? ELOOP
                    : out.openChild(pointName, entry.kind == os::EntryKind::Link, pointFolder);
        plantedLink =
            planted || (opened != 0 && entry.kind != os::EntryKind::Link &&
                        out.look(pointName, entry) == 0 && entry.kind == os::EntryKind::Link);
        if (plantedLink)
            return PointRefusal{"folder " + inQuotes(os::joined(folder, pointName)) +
                                " stał się dowiązaniem w czasie zapisu; nie zapisano " +
                                inQuotes(modulePath)};
        if (opened != 0) {
            if (out.gone())
                stopWith(folderChanged(folder));
            if (os::isOutOfRoom(opened))
                stopWith(notWrittenText(modulePath, opened));
            throwCannotCreate(os::joined(folder, pointName), opened);
        }
        if (const os::ErrorCode error = pointFolder.look(kModuleFileName, place))
            throwCannotCreate(modulePath, error);
        plantedLink = place.kind == os::EntryKind::Link &&
                      !wasThere(pointName + "/" + kModuleFileName, place);
        if (plantedLink)
            return PointRefusal{inQuotes(modulePath) +
                                " stał się dowiązaniem w czasie zapisu; nie zapisano go"};
        if (place.identity &&
            std::find(inputs.begin(), inputs.end(), *place.identity) != inputs.end())
            return PointRefusal{"moduł punktu " + std::to_string(point) + " " +
                                inQuotes(modulePath) +
                                " nadpisałby plik, z którego powstaje ten zapis; nie zapisano go"};
        if (place.leadsTo == os::EntryKind::Folder || place.leadsTo == os::EntryKind::Fifo ||
            place.leadsTo == os::EntryKind::Socket)
            return PointRefusal{"w miejscu modułu " + inQuotes(modulePath) + " jest " +
                                kindText(place.leadsTo) + ", nie plik; nie zapisano go"};

        const std::string_view bytes = result.module.text();
        if (const os::FileFailure failure = pointFolder.save(kModuleFileName, bytes)) {
            // No point of its own: the disk (its room, its inodes, a
            // quota, the file-size limit) stops every module after it.
            if (failure.step == os::FileFailure::Step::Write || os::isOutOfRoom(failure.code))
                stopWith(notWrittenText(modulePath, failure.code));
            if (out.gone())
                stopWith(folderChanged(folder));
            throwCannotCreate(modulePath, failure.code);
        }
        row.writtenSamples = static_cast<std::size_t>(result.assignmentLines);
        row.module = os::joined(absoluteFolder, pointName, kModuleFileName);
        row.moduleSha256 = sha256Hex(bytes);
        ++all.written;
        return std::nullopt;
    };
    bool goingOn = true;
    for (std::size_t k = 1; k <= points; ++k) {
        const int point = static_cast<int>(k);
        const std::string pointName = pointFolderName(point);
        const std::string modulePath = pointModulePath(folder, point);
        ManifestRow row = rowOf(point);
        bool tried = goingOn && all.stopReason.empty();
        os::FolderEntry place;
        // A link put on the way during the run: what it leads to is no
        // module of an earlier run.
        bool plantedLink = false;
        std::optional<PointRefusal> refused;
        if (!goingOn)
            refused = PointRefusal{"zapis przerwano przed tym punktem; nie zapisano " +
                                   inQuotes(modulePath)};
        else if (!all.stopReason.empty())
            refused = PointRefusal{all.stopReason + "; nie zapisano " + inQuotes(modulePath)};
        else
            try {
                refused = writePoint(k, row, place, plantedLink);
            } catch (const RunStopped&) {
                throw;
            } catch (const ResultsChanged& refusal) {
                refused = PointRefusal{refusal.what(), true};
            } catch (const UserError& refusal) {
                refused = PointRefusal{refusal.what()};
            }
        if (refused) {
            if (refused->resultsChanged) {
                if (all.stopReason.empty()) {
                    all.stopReason = resultsChangedError(resultsPath);
                    all.lastTried = point - 1;
                }
                tried = false;
            }
            row.refusal = std::move(refused->text);
        }
        if (!row.refusal.empty()) {
            ++all.refused;
            os::FolderEntry left;
            if (place.kind == os::EntryKind::None) {
                os::Folder pointFolder;
                os::FolderEntry entry;
                if (out.look(pointName, entry) == 0 && entry.leadsTo == os::EntryKind::Folder &&
                    out.openChild(pointName, true, pointFolder) == 0)
                    (void)pointFolder.look(kModuleFileName, left);
            } else {
                left = place;
            }
            const bool anInput = left.identity && std::find(inputs.begin(), inputs.end(),
                                                            *left.identity) != inputs.end();
            if (left.leadsTo == os::EntryKind::File && !plantedLink && !anInput) {
                const std::string notWritten = "nie zapisano " + inQuotes(modulePath);
                if (!row.refusal.ends_with(notWritten) && !row.refusal.ends_with("nie zapisano go"))
                    row.refusal += "; " + notWritten;
                row.refusal += "; ten plik jest z wcześniejszego zapisu, nie z tego pliku wyników";
            }
        }
        record.add(row);
        if (tried)
            all.lastTried = point;
        if (options.keepRows || (tried && !row.refusal.empty()))
            all.rows.push_back(row);
        if (tried && afterPoint && !afterPoint(row, points)) {
            goingOn = false;
            all.stopped = true;
        }
    }
    // Every punkt-N past the last point, whatever gaps lie between.
    std::vector<std::string> names;
    if (out.list(names) == 0) {
        std::vector<std::pair<std::uint64_t, std::string>> past;
        for (const std::string& name : names)
            if (const std::optional<std::uint64_t> number = pointOfFolder(name);
                number && *number > points) {
                const std::string left = os::joined(folder, name, kModuleFileName);
                if (os::fileIdentity(left))
                    past.emplace_back(*number, left);
            }
        std::sort(past.begin(), past.end());
        for (auto& [number, left] : past)
            all.earlier.push_back(std::move(left));
    }
    try {
        record.finish();
    } catch (const std::exception& error) {
        const auto* write = dynamic_cast<const StreamWriteError*>(&error);
        throw UserError("zapisano moduły " + std::to_string(all.written) + " z " +
                        std::to_string(points) + " punktów, ale nie zapisano zapisu konwersji " +
                        inQuotes(all.manifest) + ": " +
                        (write ? systemErrorText(write->code()) : std::string(error.what())) +
                        "; zapis konwersji na dysku nadal podaje, że zapisu nie ukończono");
    }
    for (ManifestRow& row : all.rows)
        record.complete(row);
    return all;
}

ConversionResult writePointModule(const ResultsIndex& index, int point,
                                  const std::string& templatePath, const std::string& modulePath) {
    refuseDeviceName(modulePath);
    refuseModuleOverInput(index.path, templatePath, modulePath);
    return convertIndexedSeries(
        index, point, templatePath, modulePath, [&](const ConversionResult& converted) {
            refuseAModuleWithoutSamples(converted, templatePath, modulePath);
        });
}

std::string pointModuleSavedText(const ConversionResult& result, std::uint64_t seriesSamples,
                                 const std::string& modulePath) {
    std::string told = "Zapisano moduł punktu " + std::to_string(result.modulePoint) + " (" +
                       counted(static_cast<std::uint64_t>(result.assignmentLines), kSampleNoun) +
                       ") do pliku " + modulePath;
    if (const std::optional<std::string> notice =
            moduleCutNotice(result.modulePoint, static_cast<std::size_t>(seriesSamples)))
        told += "; " + *notice;
    return told;
}
