// The raw code of a key, as the toolkit's key events carry it from the
// system, turned into a keyboard scan code (the numbering of
// input/key_table.h). The settings window's key capture binds keys by scan
// code, whatever the layout or the language of the keyboard.
#pragma once

namespace platform {

// The scan code of the key that a key event's raw flags (wxKeyEvent::
// GetRawKeyFlags()) name; 0 for a key that has none.
int ScanCodeFromRawKeyFlags(unsigned rawKeyFlags);

} // namespace platform
