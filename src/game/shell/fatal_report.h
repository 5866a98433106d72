// The report of a fatal error: its text, then the file at fault and the routine.
#pragma once

#include <string>

#include "machine/errors.h"
#include "machine/screen.h"

namespace gx {

// One line for standard error: "gambolix: <text>: <file> (in <routine>)".
std::string fatalReportLine(const FatalError& e);

// Shows the report in the text grid over whatever the screen holds, when the graphics screen is
// up (before the display switch there is nothing to draw on).
void showFatalReport(Screen& screen, const FatalError& e);

}  // namespace gx
