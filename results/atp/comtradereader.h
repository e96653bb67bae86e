#pragma once

#include "results/atp/recording.h"

#include <string>
#include <string_view>

// Reads a COMTRADE recording (IEEE C37.111 of 1991, 1999 or 2013): the
// configuration `cfg` and the data `dat`, of the data type the
// configuration names (ASCII, BINARY, BINARY32, FLOAT32). Every analogue
// channel becomes a variable named by its channel id, its unit the one the
// configuration gives, its values a·x + b; the status channels are read
// past. Sample times come from the sampling rates when the configuration
// gives one, else from each sample's time stamp (microseconds) times the
// time multiplier. A value marked missing (an empty ASCII field, the
// lowest integer of a binary type) is NaN.
//
// A data file shorter than the configuration says is read to its last
// whole sample and a note says so; a DOS end-of-file byte (0x1A) after the
// last ASCII line is no data. Throws UserError with a Polish message naming
// `cfgName` or `datName` when either is not such a file. Never allocates
// more than the bytes justify.
Recording parseComtrade(std::string_view cfg, std::string_view dat, const std::string& cfgName,
                        const std::string& datName);

// The data file beside the configuration at `cfgPath`: the same name with
// the extension ".dat" in the case of the configuration's own (".DAT" for
// ".CFG"), else in the other case where only that one exists.
std::string comtradeDataPath(const std::string& cfgPath);

// parseComtrade of the files at `cfgPath` and comtradeDataPath(cfgPath).
Recording readComtradeFiles(const std::string& cfgPath);
