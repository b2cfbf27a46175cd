#include "launcher/src/ui/my_process.h"

#include "launcher/src/ui/main_frame.h"

MyProcess::MyProcess(MainFrame* frame, const wxString& command)
    : wxProcess(frame), m_frame(frame), m_command(command) {}

void MyProcess::OnTerminate(int, int) {
    if (m_frame) {
        m_frame->OnProcessTerminated();
    } else {
        delete this;
    }
}

void MyProcess::DetachFromWindow() {
    m_frame = nullptr;
    Detach();
}
