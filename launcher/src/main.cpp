// The launcher program: the toolkit's GUI entry point around MyApp.
#include "launcher/src/ui/app.h"

wxIMPLEMENT_APP(MyApp);
