#include "results/cli/batchconvert.h"

#include <clocale>
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // System error texts in the user's language, as in the wizard.
    std::setlocale(LC_ALL, "");
    // A file-size limit must fail the write ("Stream write error"), not
    // kill the program.
    std::signal(SIGXFSZ, SIG_IGN);
    // A closed standard output fails the write, which ends the run with
    // status 1, instead of killing the program with a signal.
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return runBatchConvert(args, std::cout, std::cerr);
}
