// The one-shot flag by which the updater tells the launcher to skip the
// version check on its next start: the registry store's value of this name,
// holding this same text.
#pragma once

inline constexpr char kSkipUpdateFlag[] = "SkipUpdate";
