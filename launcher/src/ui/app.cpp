#include "launcher/src/ui/app.h"

bool MyApp::OnInit() { return false; }
