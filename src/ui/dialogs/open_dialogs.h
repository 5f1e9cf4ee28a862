#pragma once

// Closes every dialog that is showing, innermost first, so that a dialog
// opened over another one ends before its parent does.
void closeOpenDialogs();
