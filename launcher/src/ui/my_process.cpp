#include "launcher/src/ui/my_process.h"

#include "launcher/src/ui/main_frame.h"

MyProcess::MyProcess(MainFrame* frame, long pid, const wxString& command)
    : m_command(command),
      // The window deletes this watch in its handler.
      m_watch(pid, [frame](const platform::ChildExit& exit) { frame->OnProcessTerminated(exit); }) {
}
