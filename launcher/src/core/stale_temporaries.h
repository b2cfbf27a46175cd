// Start-up clean-up of the temporary files that a writer killed mid-write
// (power cut, kill, crash) left beside the files the launcher replaces
// atomically.
#pragma once

// Removes the left-over temporaries of the registry store's value in the
// user's hive and, in every user's folders, of "gamestatus.bin",
// "config.ini" and "save/t00.sav"; puts every user's save folder right after
// a download or restore killed part way (RecoverSaveFolderSwap), and removes
// what a snapshot killed while it was made left (SaveSnapshots::CleanUp).
// A temporary that a running writer still holds is never removed. Nothing
// else is touched. Call it once at start-up on the GUI thread, before
// anything writes those files.
void RemoveStaleTemporaryFiles();
