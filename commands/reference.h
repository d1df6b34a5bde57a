#pragma once

#include <string>

// The address of the diagnostics reference installed with the programs, as
// a file URI: where an installation puts it relative to the programs (the
// .deb's documentation folder, or beside them in the Windows zip), else
// beside this program, as in a build folder. Empty where neither is there,
// so that no diagnostic links to a page that is not on the machine.
std::string installed_reference();
