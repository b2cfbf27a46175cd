// The owner's side of a worker's notices: one notice decoded into the
// worker's own state enumeration, whose values 1-4 are the integers the
// worker sends (0 and 5 are the owner's: not started, cancelled). Each worker
// declares its state and one decoder made with DecodeNotice, so the owners'
// switches run over an enum class and the compiler names a state that one
// of them forgets.
#pragma once

#include "common/worker/owner_link.h"

#include <initializer_list>
#include <wx/string.h>

namespace sr {

template <class State> struct TypedNotice {
    State state{};
    long extra = 0;   // the notice's return code or count, where it has one
    wxString text;    // the notice's text, where it has one
    int appError = 0; // the application error code the worker had recorded
};

// `sent`: the states that a worker's notices name by their integer. Any
// other integer (none that our workers send) decodes as `otherwise`, which
// should be the state that ends the owner's wait as a failure.
template <class State>
TypedNotice<State> DecodeNotice(const wxThreadEvent& event, std::initializer_list<State> sent,
                                State otherwise) {
    const WorkerNotice notice = ReadWorkerNotice(event);
    TypedNotice<State> decoded{otherwise, notice.extra, notice.text, notice.appError};
    for (const State state : sent) {
        if (static_cast<int>(state) == notice.what) {
            decoded.state = state;
        }
    }
    return decoded;
}

} // namespace sr
