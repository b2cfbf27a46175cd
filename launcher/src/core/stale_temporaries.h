// Start-up clean-up of the temporary files that a writer killed mid-write
// (power cut, kill, crash) left beside the files the launcher replaces
// atomically.
#pragma once

// Removes the left-over temporaries of the registry store's value in the
// user's hive and of the current user's "gamestatus.bin" and "t00.sav", and
// puts the current user's save folder right after a download killed part way
// (RecoverSaveFolderSwap). Nothing else is touched; without a current user
// only the store is cleaned. Call it once at
// start-up on the GUI thread, before anything writes those files.
void RemoveStaleTemporaryFiles();
