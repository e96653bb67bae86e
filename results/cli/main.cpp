/*
 * Hands the converted command line to the batch conversion with both standard streams, then
 * flushes the error stream before returning its status.
 */
#include "results/cli/batchconvert.h"

#include "common/os/console.h"
#include "common/standardstream.h"

int main(int argc, char** argv) {
    os::initCommandLineProgram();
    StandardStream out(os::Stream::Output);
    StandardStream err(os::Stream::Error);
    const int status = runBatchConvert(os::commandLineArguments(argc, argv), out, err,
                                       os::isTerminal(os::Stream::Error));
    err.flush();
    return status;
}
