#pragma once

#include <string>

#include "script/CSelvaneVariables.h"

namespace selvane {

// What the running system reports for the system variables.
struct SystemEnvironment {
    int windowsMajor = 10;
    int windowsMinor = 0;
    bool multiTouch = false;
};

// The environment of this process: the Windows version setting and no
// multi-touch (the touch layer reports it once it exists).
SystemEnvironment currentSystemEnvironment();

inline constexpr int kEngineVersion = 2762;
inline constexpr int kMinimumSupportVersion = 1103;
inline constexpr int kSaveDataVersion = 1002;

// The "s." variables set at the first boot: versions, build date, paths
// (from the configuration store's "GameDataPath" and "SaveDataPath"),
// copyright, Windows version, touch and the status variables.
void setSystemVariables(CSelvaneVariables& variables, const SystemEnvironment& environment);
// The master volumes and the auto-mode wait, set only at the very first boot
// (a reset keeps what the player chose).
void setInitialVolumes(CSelvaneVariables& variables);

// The build date in the form "Tue Jun 2 12:16:51 2020".
std::string buildDateText();
// The engine's copyright line and the notices of the libraries it contains.
std::string copyrightText();

}  // namespace selvane
