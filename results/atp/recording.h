#pragma once

#include <string>
#include <string_view>
#include <vector>

// One recorded quantity of an ATP run or a COMTRADE recording: its name in
// the field's usual form (v:FROM, v:FROM-TO, c:FROM-TO; a COMTRADE channel
// by its id), its unit where the file states one, and one value a sample.
// A value the file marks as missing is NaN.
struct RecordedVariable {
    std::string name;
    std::string unit;
    std::vector<double> values;
};

// What a reader took from a file: the time of every sample in seconds and
// the variables in the file's order, each with as many values as there are
// times. `notes` says, in Polish, what was read only in part (a last step
// cut short, a data file shorter than its header says); empty when the
// whole file was read. `singlePrecision` is true where the file stores
// single-precision numbers, so that a value printed for it needs no more
// digits than a float holds.
struct Recording {
    std::vector<double> time;
    std::vector<RecordedVariable> variables;
    std::vector<std::string> notes;
    bool singlePrecision = false;
};

// The whole file at `path`, read through openFileForReading. Throws its
// UserError "Cannot open file ..." and "Nie można odczytać pliku ..." when
// the file is larger than the memory can hold.
std::string readWholeFile(const std::string& path);
