#pragma once

#include <QMessageBox>

#include <memory>

struct EarlyAnswer;

// The answer to the command line (answerBeforeWindows) in a box, for a
// program started without a console: under the title "Velunor", with the
// information icon for status 0 and the warning icon otherwise, one OK
// button. The text is the console's, line for line in a fixed-width font:
// wrapped again at the box's width its lines would break mid-phrase.
std::unique_ptr<QMessageBox> answerBox(const EarlyAnswer& answer);
