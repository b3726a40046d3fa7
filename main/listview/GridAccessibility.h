#pragma once

// What a screen reader is told of the download grid. Qt's own table interface
// makes every cell a plain cell, so that a transfer at 22 % would be read as
// "22"; the grid's own interface gives the status cell of an item being
// prepared or transferred the role of a progress bar, with its percentage as
// a value (0 to 100) and its text ("22 %") as the value's text. Every other
// cell, and the status cell in any other state, is read as Qt reads it: its
// text, its column's header and why its item failed.

namespace gridaccessibility {
// Once, before a screen reader asks; later calls do nothing.
void install();
} // namespace gridaccessibility
