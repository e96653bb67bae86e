#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// One recorded quantity as a file lists it, before its values are read.
struct RecordedName {
    std::string name;
    std::string unit;
};

// An opened ATP output (.pl4) or COMTRADE recording (.cfg with its .dat),
// for a window that shows a few of its variables: the names, the units and
// the sample times are known at the open; a variable's values are read when
// they are asked for, so that showing three of two hundred variables holds
// only those three.
//
// Throws UserError with the readers' Polish messages, naming the file, at
// the open and at a read that finds the file no longer as it was opened.
class AtpFile {
public:
    virtual ~AtpFile() = default;

    // The file the user opened (the .cfg of a COMTRADE recording), as given.
    virtual const std::string& path() const = 0;
    // The variables in the file's order, named as RecordedVariable names them.
    virtual const std::vector<RecordedName>& variables() const = 0;
    // The time of every sample, in seconds.
    virtual const std::vector<double>& time() const = 0;
    // What was read only in part, in Polish; empty when the whole file is sound.
    virtual const std::vector<std::string>& notes() const = 0;
    // The file stores single-precision numbers.
    virtual bool singlePrecision() const = 0;
    // The values of variable `k` (counted from 0), one a time; NaN where the
    // file marks one as missing.
    virtual std::vector<double> values(std::size_t k) const = 0;
};

// Opens the file at `path`: a COMTRADE recording when its name ends in
// ".cfg" in any case, else a .pl4 file.
std::unique_ptr<AtpFile> openAtpFile(const std::string& path);
