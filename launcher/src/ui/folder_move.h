// Forwarding header until the sign-in flow includes platform/folder_move.h itself.
#pragma once

#include "platform/folder_move.h"

using platform::FolderMoveResult;
using platform::MoveFolderNoReplace;
