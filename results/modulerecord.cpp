#include "results/modulerecord.h"

#include "common/fileerror.h"
#include "common/filereader.h"
#include "common/os.h"
#include "common/safefile.h"
#include "common/usererror.h"
#include "common/utf8.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr char kHex[] = "0123456789abcdef";

std::string quoted(const std::string& path) {
    return "'" + path + "'";
}

// A cell as the spreadsheet reads it back.
std::string cell(std::string_view text) {
    std::string shown;
    bool quote = false;
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c >= 0x80 ? utf8Length(text, i) : 1;
        if (c < 0x20 || c == 0x7F || length == 0) {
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
                      "SHA-256 modułu;wersja programu;uwagi\r\n";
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
                                              : row.refusal + "; " + row.remark)};
        for (std::size_t i = 0; i < std::size(cells); ++i)
            csv += (i == 0 ? "" : ";") + cells[i];
        csv += "\r\n";
    }
    return csv;
}

std::string sha256Hex(std::string_view bytes) {
    os::Sha256 hash;
    hash.add(bytes);
    return hexOf(hash.finish());
}

FileDigest fileDigest(const std::string& path) {
    FileReader file(path);
    os::Sha256 hash;
    FileDigest digest;
    for (std::string_view chunk = file.next(); !chunk.empty(); chunk = file.next()) {
        hash.add(chunk);
        digest.size += chunk.size();
    }
    digest.sha256 = hexOf(hash.finish());
    return digest;
}

std::string absoluteClean(const std::string& path) {
    return os::fromPath(os::toPath(os::fullPath(path)).lexically_normal());
}

void refuseAModuleWithoutSamples(const ConversionResult& result, const std::string& templatePath,
                                 const std::string& modulePath) {
    const NoSamples missing = noSamplesIn(result);
    if (missing != NoSamples::None)
        throw UserError(
            noSamplesReason(missing, templatePath, quoted(templatePath), result.modulePoint) +
            "; nie zapisano " + quoted(modulePath));
}

ManifestRow manifestRowOf(const ConversionResult& result, const std::string& resultsPath,
                          const std::string& templatePath, const std::string& modulePath) {
    ManifestRow row;
    row.point = result.modulePoint;
    row.results = absoluteClean(resultsPath);
    // Read whole once more: the conversion read only as far as it needed,
    // and the record gives the series' samples without the reader's limit.
    os::Sha256 hash;
    const ResultsIndex index =
        indexResultsFile(resultsPath, [&hash](std::string_view chunk) { hash.add(chunk); });
    if (index.stamp != result.resultsStamp)
        throw ResultsChanged(resultsChangedError(resultsPath));
    row.resultsSize = index.size;
    row.resultsSha256 = hexOf(hash.finish());
    row.remark = resultsNulNote(index);
    row.moduleTemplate = absoluteClean(templatePath);
    row.templateSha256 = fileDigest(templatePath).sha256;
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

std::string pointModulePath(const std::string& folder, int point) {
    return os::fromPath(os::toPath(folder) / os::toPath(pointFolderName(point)) / kModuleFileName);
}

AllPointsResult
convertAllPoints(const std::string& resultsPath, const std::string& templatePath,
                 const std::string& folder, std::string_view version,
                 const std::function<void(const ResultsIndex&)>& beforeWriting,
                 const std::function<bool(const ManifestRow&, std::size_t)>& afterPoint) {
    os::Sha256 resultsHash;
    const ResultsIndex index = indexResultsFile(
        resultsPath, [&resultsHash](std::string_view chunk) { resultsHash.add(chunk); });
    if (index.series.empty())
        throw UserError(kNoSeriesError);
    const std::string resultsSha256 = hexOf(resultsHash.finish());
    if (beforeWriting)
        beforeWriting(index);
    const FileDigest moduleTemplate = fileDigest(templatePath);
    if (const os::ErrorCode error = os::makeFolder(folder))
        throwCannotCreate(folder, error);

    const auto rowOf = [&](int point) {
        ManifestRow row;
        row.point = point;
        row.results = absoluteClean(resultsPath);
        row.resultsSize = index.size;
        row.resultsSha256 = resultsSha256;
        row.moduleTemplate = absoluteClean(templatePath);
        row.templateSha256 = moduleTemplate.sha256;
        row.seriesSamples = index.series[static_cast<std::size_t>(point - 1)].samples;
        row.remark = resultsNulNote(index);
        return row;
    };
    AllPointsResult all;
    all.manifest = os::fromPath(os::toPath(folder) / kManifestFileName);
    // A record of an earlier run would name modules this run replaces: until
    // the last module is written, the record says that none is finished (a
    // full disk, a kill or a crash leaves it so), and a disk that has no room
    // even for it stops the run before any module changes.
    {
        std::vector<ManifestRow> unfinished;
        for (int point = 1; point <= static_cast<int>(index.series.size()); ++point) {
            unfinished.push_back(rowOf(point));
            unfinished.back().refusal = kUnfinishedRun;
        }
        saveFileSafely(all.manifest, manifestCsv(unfinished, version));
    }

    std::string changed;
    bool goingOn = true;
    for (std::size_t k = 1; k <= index.series.size(); ++k) {
        const int point = static_cast<int>(k);
        const std::string modulePath = pointModulePath(folder, point);
        ManifestRow row = rowOf(point);
        try {
            if (!goingOn)
                throw UserError("zapis przerwano przed tym punktem; nie zapisano " +
                                quoted(modulePath));
            if (!changed.empty())
                throw ResultsChanged(changed + "; nie zapisano " + quoted(modulePath));
            const ConversionResult result = convertIndexedSeries(
                index, point, templatePath, modulePath, [&](const ConversionResult& converted) {
                    refuseAModuleWithoutSamples(converted, templatePath, modulePath);
                    const std::string pointFolder =
                        os::fromPath(os::toPath(modulePath).parent_path());
                    if (const os::ErrorCode error = os::makeFolder(pointFolder))
                        throwCannotCreate(pointFolder, error);
                });
            row.writtenSamples = static_cast<std::size_t>(result.assignmentLines);
            row.module = absoluteClean(modulePath);
            row.moduleSha256 = sha256Hex(result.module.text());
        } catch (const StreamWriteError& error) {
            // No point of its own: the disk (its room, a quota, the file-size
            // limit) stops every module after it as well.
            const auto written =
                std::count_if(all.rows.begin(), all.rows.end(),
                              [](const ManifestRow& done) { return !done.module.empty(); });
            throw UserError("nie zapisano '" + error.path() +
                            "': " + systemErrorText(error.code()) + "; zapisano moduły " +
                            std::to_string(written) + " z " + std::to_string(index.series.size()) +
                            " punktów, a zapis konwersji " + "'" + all.manifest +
                            "' podaje, że zapisu nie ukończono");
        } catch (const ResultsChanged& refusal) {
            changed = resultsChangedError(resultsPath);
            row.refusal = refusal.what();
        } catch (const UserError& refusal) {
            row.refusal = refusal.what();
        }
        if (!row.refusal.empty()) {
            ++all.refused;
            if (os::fileIdentity(modulePath)) {
                const std::string notWritten = "nie zapisano " + quoted(modulePath);
                if (!row.refusal.ends_with(notWritten))
                    row.refusal += "; " + notWritten;
                row.refusal += "; ten plik jest z wcześniejszego zapisu, nie z tego pliku wyników";
            }
        }
        all.rows.push_back(std::move(row));
        if (goingOn && afterPoint && !afterPoint(all.rows.back(), index.series.size())) {
            goingOn = false;
            all.stopped = true;
        }
    }
    for (int point = static_cast<int>(index.series.size()) + 1;; ++point) {
        std::string left = pointModulePath(folder, point);
        if (!os::fileIdentity(left))
            break;
        all.earlier.push_back(std::move(left));
    }
    saveFileSafely(all.manifest, manifestCsv(all.rows, version));
    return all;
}
