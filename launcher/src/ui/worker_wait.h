// How the main window starts a network worker and waits for it: the worker
// reports through queued thread events only, and the window polls the fields
// those events set behind a wait dialog, letting the toolkit dispatch events
// between polls.
#pragma once

#include <wx/thread.h>

// Starts a detached worker made with new. When the thread can't be started it
// deletes the worker, records application error 0x55 and logs the error
// record "Can't create thread!" (which the user sees), and returns false.
bool StartWorker(wxThread* worker);

// One pause of a wait loop: sleeps the poll interval (timings.pollWaitMs),
// then lets the toolkit process what is pending, which is how the worker's
// notifications reach the window.
void PauseBetweenPolls();
