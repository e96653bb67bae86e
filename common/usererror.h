#pragma once

#include <stdexcept>
#include <string>

// A failure the user reads. Its message is the exact text that the error
// box shows (before the box adds its final full stop) and that
// velunor-convert prints after the file's name. The core throws it; it is
// caught where the window layer dispatches events (guarded() in
// common/ui/errorbox.h), in velunor-convert's loop over its jobs, and where
// a failure is a result rather than an end: a run of all points
// (convertAllPoints) catches what the conversion and the checks it calls
// throw for one point and writes it in that point's row of the record
// (its own refusals of a point, and the points it skips after a stop, are
// plain values, never thrown); the viewer's list of points tells in a
// point's note why the value that fails its module could not be read; a
// look ahead (a template's time step, the line where a NUL byte ends a
// short template, an output checked before the module is written) catches
// it to say more or to leave the telling to the step that follows.
//
// Its kinds carry more than the text, for the callers that tell them
// apart:
// - StreamWriteError (fileerror.h): a write cut short, with the file and
//   the system's code, so that the converter says which file and why;
// - ResultsChanged (seriesindex.h): the results file is no longer the one
//   that was read; a run of all points tries no further point, the viewer
//   offers to read the file anew;
// - RunRefused (modulerecord.h): a run of all points refused before it
//   wrote anything (the converter's status 2);
// - RunStopped (inside modulerecord.cpp): ends a run of all points at a
//   failure that no later point would escape, past the catch of each
//   point's refusal.
//
// The one failure of another kind is UsageError (results/cli/options.h): a
// wrong call of velunor-convert, not a failure of the work. It is a plain
// value, no std::exception, thrown only while the call is read and
// planned and caught in one place, which adds the hint to --help; the
// handlers of failures of the work, which catch std::exception, never
// take it for one of theirs.
class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message)
        : std::runtime_error(message) {}
};
